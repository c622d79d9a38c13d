// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv: converts handset identifiers given as arguments or one per line on standard input.

#include "converter.hpp"
#include "line_reader.hpp"
#include "output.hpp"
#include "parallel.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int exit_all_converted = 0;
constexpr int exit_some_failed = 1;
constexpr int exit_usage = 2;

// Large blocks keep the system calls few.
constexpr std::size_t output_block = std::size_t{1} << 20;
constexpr std::size_t error_block = std::size_t{1} << 12;
// More threads than this gain little: the output is written by one.
constexpr unsigned max_default_jobs = 16;

constexpr const char* description =
    "Converts handset identifiers: an ESN (8 hex digits with optional 0x, 11 decimal digits, "
    "AMPS MMM/SSSSSSSS or TACS XX/WW/UU/TTTTT) into all its notations, an MEID (14 hex or 18 "
    "decimal digits, each with an optional check digit) into both forms with check digits and "
    "its pseudo-ESN.";

constexpr const char* footer =
    "With no ID, or with -, reads one identifier per line from standard input; blank lines are\n"
    "passed over. A line that does not convert is reported on standard error with its line\n"
    "number (or argument number), and in CSV and JSON an error record takes its place.\n"
    "\n"
    "Exit status: 0 when every identifier converted, 1 when any did not, 2 for a usage error.\n"
    "\n"
    "Examples:\n"
    "  esnconv 82BC614E 130/12345678\n"
    "  esnconv --format csv < inventory.txt > inventory.csv\n"
    "  esnconv --format json A10000009296F2";

} // namespace

int main(int argc, char** argv) {
    CLI::App cli(description, "esnconv");
    cli.set_version_flag("--version", std::string("esnconv (ESN Parvonite) ") + ESNCONV_VERSION);
    cli.footer(footer);

    std::string format_name = "text";
    const std::map<std::string, esnconv::Format> formats{
        {"text", esnconv::Format::text},
        {"csv", esnconv::Format::csv},
        {"json", esnconv::Format::json},
    };
    cli.add_option("-f,--format", format_name, "Output format: text, csv or json (JSON Lines)")
        ->check(CLI::IsMember({"text", "csv", "json"}, CLI::ignore_case))
        ->type_name("FORMAT")
        ->capture_default_str();

    unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1U, max_default_jobs);
    cli.add_option("-j,--jobs", jobs,
                   "Threads converting standard input when it is not a terminal; 1 converts "
                   "line by line")
        ->check(CLI::Range(1U, 256U))
        ->capture_default_str();

    std::vector<std::string> ids;
    cli.add_option("ID", ids, "Identifiers to convert; - reads standard input");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return exit_usage;
    }

    // The check accepts any case; the map holds lower case.
    for (char& c : format_name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    esnconv::OutputBuffer out(STDOUT_FILENO, output_block);
    esnconv::OutputBuffer err(STDERR_FILENO, error_block);
    const esnconv::Format format = formats.at(format_name);
    esnconv::Converter converter(format, out, err);
    converter.begin();

    int read_error = 0;
    bool stdin_failed = false; // a line converted on other threads did not convert
    const auto convert_stdin = [&] {
        if (jobs > 1 && ::isatty(STDIN_FILENO) == 0) {
            const esnconv::ParallelResult result =
                esnconv::convert_in_parallel(format, STDIN_FILENO, out, err, jobs,
                                             esnconv::line_capacity, converter.wrote_records());
            if (result.wrote_records) {
                converter.follow_records();
            }
            stdin_failed = stdin_failed || !result.all_converted;
            read_error = read_error != 0 ? read_error : result.read_error;
            return;
        }
        esnconv::LineReader reader(STDIN_FILENO, esnconv::line_capacity, [&] { out.flush(); });
        esnconv::Line line;
        while (reader.next(line)) {
            converter.convert(esnconv::Origin::line, line.number, line.text, line.too_long);
        }
        if (reader.error_number() != 0) {
            read_error = reader.error_number();
        }
    };

    if (ids.empty()) {
        convert_stdin();
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == "-") {
            convert_stdin();
        } else {
            converter.convert(esnconv::Origin::argument, i + 1, ids[i]);
        }
    }
    out.flush();

    bool ok = converter.all_converted() && !stdin_failed;
    if (read_error != 0) {
        std::cerr << "esnconv: cannot read standard input: " << std::strerror(read_error) << '\n';
        ok = false;
    }
    if (out.failed()) {
        std::cerr << "esnconv: cannot write standard output: " << std::strerror(out.error_number())
                  << '\n';
        ok = false;
    }
    return ok ? exit_all_converted : exit_some_failed;
}
