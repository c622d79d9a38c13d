// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv: converts handset identifiers given as arguments, one per line on standard input, or in
// files.

#include "esn/write_all.hpp"
#include "esnconv/converter.hpp"
#include "esnconv/line_reader.hpp"
#include "esnconv/output.hpp"
#include "esnconv/output_file.hpp"
#include "esnconv/parallel.hpp"
#include "esnconv/sources.hpp"
#include "parvonite/version_notice.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// Turns the command line into a list of items, converts them in order through one converter and
// one output buffer, and sums up the result as an exit status. parse_arguments only fills Options
// or returns the first UsageError; nothing is opened or read until main has checked which.
// Descriptors go through convert_fd, which picks parallel or line-by-line conversion, while
// arguments go straight to the converter. Two flags carry failures to the end: ok for the exit
// status, complete for whether an output file may replace the old one. The buffer must be flushed
// and checked before that file is committed.
constexpr int exit_all_converted = 0;
constexpr int exit_some_failed = 1;
constexpr int exit_usage = 2;

// Large blocks keep the system calls few.
constexpr std::size_t output_block = std::size_t{1} << 20;
constexpr std::size_t error_block = std::size_t{1} << 12;
// More threads than this gain little: the output is written by one.
constexpr unsigned max_default_jobs = 16;
constexpr unsigned max_jobs = 256;
// Allocations at least this large are mapped on their own.
constexpr int mmap_threshold = 128 * 1024;

constexpr std::string_view help_text =
    R"(Usage: esnconv [OPTION]... [ID]...
Converts handset identifiers into all their notations:
  an ESN: 8 hex digits (optionally after 0x), 11 decimal digits,
    AMPS MMM/SSSSSSSS or TACS XX/WW/UU/TTTTT;
  an MEID: 14 hex or 18 decimal digits, each with an optional check digit,
    into both forms with check digits and its pseudo-ESN;
  an IMEI (15 digits, the last its check digit) or an IMEISV (16 digits):
    as the MEID of its first 14 digits, with its TAC and serial number;
  an EID (32 digits, the last two its check digits): its number.
An MEID whose 14 digits are all decimal is an IMEI too, and shown as one.

With no ID and no -i, or with -, reads one identifier per line from standard
input; blank lines are passed over.

Options:
  -f, --format FORMAT  text (the default), csv, tsv or json (JSON Lines,
                       also called jsonl); in any case
  -i, --input FILE     read identifiers from FILE, one a line; - for standard
                       input; may be given more than once
  -o, --output FILE    write to FILE; a file is replaced only once all of the
                       output is written, a FIFO or a device written into
      --no-header      no header row in CSV and TSV
  -j, --jobs N         threads converting an input that is not a terminal,
                       1 to 256; 1 converts line by line (default: the number
                       of cores, at most 16)
  -h, --help           show this help and exit
      --version        show the version and exit

A line that does not convert is reported on standard error with its line
number (or argument number), and in CSV, TSV and JSON an error record takes
its place. With more than one source (arguments, standard input, files),
every record and message says which one its line came from.

Exit status: 0 when every identifier converted, 1 when any did not or a file
could not be read or written, 2 for a usage error.

Examples:
  esnconv 82BC614E 130/12345678
  esnconv --format csv < inventory.txt > inventory.csv
  esnconv --format json A10000009296F2
  esnconv -f tsv --no-header -i invoice.txt -i returns.txt -o sheet.tsv
)";

// format_named lowers the case of the user's text only, so a name must be in lower case here to be
// found.
struct FormatName {
    std::string_view name;
    esnconv::Format format;
};
// The size must equal the number of entries: a spare element would have an empty name, which an
// empty value of -f would match.
constexpr std::array<FormatName, 5> formats{{
    {"text", esnconv::Format::text},
    {"csv", esnconv::Format::csv},
    {"tsv", esnconv::Format::tsv},
    {"json", esnconv::Format::json},
    {"jsonl", esnconv::Format::json},
}};

using esnconv::Item;

// Repeating -f, -j or -o keeps the last value, while each -i adds an item.
struct Options {
    esnconv::Format format = esnconv::Format::text;
    // hardware_concurrency may return 0 when the count is not known, which clamp raises to 1; 64
    // cores give 16.
    unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1U, max_default_jobs);
    bool header = true;
    std::optional<std::string> output;
    std::vector<Item> items;
    bool help = false;
    bool version = false;
};

// A usage error: what is wrong, in the program's own words.
struct UsageError {
    std::string message;
};

std::string quoted(std::string_view text) {
    esnconv::OutputBuffer shown(64);
    // The text is cut before it is escaped, so the cut cannot fall inside an escape. The note
    // about it goes outside the quotes, where it is not taken for part of the text.
    esnconv::append_escaped(shown, text.substr(0, esnconv::echoed_input));
    std::string result(1, '\'');
    result.append(shown.contents());
    result.push_back('\'');
    if (text.size() > esnconv::echoed_input) {
        result += "... (cut)";
    }
    return result;
}

std::optional<esnconv::Format> format_named(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        // tolower is defined only for the values of unsigned char and EOF, and a plain char may be
        // negative.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const FormatName& format : formats) {
        if (format.name == lower) {
            return format.format;
        }
    }
    return std::nullopt;
}

// The option that getopt_long could not take, as written: "-x", or "--name" without "=value".
std::string failed_option(char** argv) {
    const std::string_view arg = argv[::optind - 1];
    if (arg.starts_with("--")) {
        return std::string(arg.substr(0, arg.find('=')));
    }
    // The braces make a string of these two characters; parentheses would mean a count and a
    // character to repeat.
    return std::string{'-', static_cast<char>(::optopt)};
}

// The option just taken with its value, as written: "-i", "--input" (from "--input=x").
std::string taken_option(char** argv) {
    int at = ::optind - 1;
    // This compares addresses, not text. With "-i" and "" as two arguments, optarg is argv[at]
    // itself and the name stands one before it; in "--input=" optarg points inside the argument,
    // so at stays.
    if (at > 1 && argv[at] == ::optarg) { // the value was the next argument
        --at;
    }
    const std::string_view arg = argv[at];
    return std::string(arg.starts_with("--") ? arg.substr(0, arg.find('=')) : arg.substr(0, 2));
}

// getopt_long's options; the identifiers and files keep their order on the command line.
constexpr int no_header_option = 256;
// Like no_header_option, above the value of an unsigned char, so that it cannot be mistaken for an
// option letter.
constexpr int version_option = 257;
// A long option that has a letter returns that letter, so both spellings share a case in
// parse_arguments. The zero entry marks the end for getopt_long and must stay last.
constexpr std::array<option, 8> long_options{{
    {"format", required_argument, nullptr, 'f'},
    {"input", required_argument, nullptr, 'i'},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"no-header", no_argument, nullptr, no_header_option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
}};

// Returns at the first error. -h and --version only set a flag and parsing goes on, so "-h -j 0"
// is reported as a usage error and shows no help.
std::variant<Options, UsageError> parse_arguments(int argc, char** argv) {
    Options options;
    std::size_t ids = 0;
    const auto add_id = [&](std::string text) {
        ++ids;
        const Item::Kind kind = text == "-" ? Item::Kind::standard_input : Item::Kind::argument;
        options.items.push_back({kind, std::move(text), ids});
    };
    // "-" first: other arguments come back in place, as option 1; ":" first: a missing value is
    // told apart from an unknown option. The messages are the program's own (opterr).
    ::opterr = 0;
    int code = 0;
    while ((code = ::getopt_long(argc, argv, "-:f:i:o:j:h", long_options.data(), nullptr)) != -1) {
        // optarg is null for an option without a value, and a string_view must not be built from
        // null.
        const std::string_view text = ::optarg != nullptr ? ::optarg : "";
        switch (code) {
        case 1:
            add_id(std::string(text));
            break;
        case ':':
            return UsageError{"option " + quoted(failed_option(argv)) + " needs a value"};
        case '?':
            // A known option given a value that it does not take ("--no-header=yes").
            if (const std::string_view arg = argv[::optind - 1];
                ::optopt != 0 && arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
                return UsageError{"option " + quoted(failed_option(argv)) + " takes no value"};
            }
            return UsageError{"unknown option " + quoted(failed_option(argv))};
        case 'h':
            options.help = true;
            break;
        case version_option:
            options.version = true;
            break;
        case no_header_option:
            options.header = false;
            break;
        case 'f': {
            const auto format = format_named(text);
            if (!format) {
                return UsageError{"unknown format " + quoted(text) +
                                  "; the formats are text, csv, tsv, json and jsonl"};
            }
            options.format = *format;
            break;
        }
        case 'j': {
            unsigned jobs = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
            // from_chars takes no sign or space here and stops at the first character that is not
            // a digit: "4x" leaves end before the x, "" is an error, and "300" fails on the range.
            if (error != std::errc() || end != text.data() + text.size() || jobs < 1 ||
                jobs > max_jobs) {
                return UsageError{"the number of jobs is 1 to 256, not " + quoted(text)};
            }
            options.jobs = jobs;
            break;
        }
        default: // -o and -i
            if (text.empty()) {
                return UsageError{"option " + quoted(taken_option(argv)) + " needs a file name"};
            }
            if (code == 'o') {
                options.output = std::string(text);
            } else {
                const Item::Kind kind = text == "-" ? Item::Kind::standard_input : Item::Kind::file;
                options.items.push_back({kind, std::string(text), 0});
            }
        }
    }
    // After "--", everything is an identifier.
    for (int i = ::optind; i < argc; ++i) {
        // A lone "-" still means standard input here, since add_id decides.
        add_id(argv[i]);
    }
    if (options.items.empty()) {
        options.items.push_back({Item::Kind::standard_input, "-", 0});
    }
    return options;
}

// The text is appended as it is, so whatever comes from the user must be escaped before, as quoted
// does.
void message(esnconv::OutputBuffer& err, std::string_view text) {
    err.append(esnconv::message_prefix);
    err.append(text);
    err.push_back('\n');
    err.flush();
}

// "cannot read NAME: reason", the name escaped for the terminal.
void file_message(esnconv::OutputBuffer& err, std::string_view what, std::string_view name,
                  int error_number) {
    err.append(esnconv::message_prefix);
    err.append(what);
    err.push_back(' ');
    esnconv::append_escaped(err, name);
    err.append(": ");
    // The reason comes from the parameter, not from errno, which a write by err could have changed
    // by now.
    err.append(std::strerror(error_number));
    err.push_back('\n');
    err.flush();
}

} // namespace

int main(int argc, char** argv) {
    // A buffer that grew for a long line is given back to the system when it is freed, not kept
    // resident in the heap of the thread that freed it: with glibc's default, which rises with
    // the largest block freed, each thread would keep the memory of its longest line.
    ::mallopt(M_MMAP_THRESHOLD, mmap_threshold);
    // The threads allocate little beside the blocks, which are mapped on their own: one heap
    // for all spares each thread the reserving of a heap of its own.
    ::mallopt(M_ARENA_MAX, 1);
    esnconv::OutputBuffer err(STDERR_FILENO, error_block);
    const auto parsed = parse_arguments(argc, argv);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        message(err, usage->message);
        err.append("Try 'esnconv --help' for more information.\n");
        err.flush();
        return exit_usage;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help || options.version) {
        const std::string version = parvonite::version_notice("esnconv");
        if (!esn::write_all(STDOUT_FILENO, options.help ? help_text : std::string_view(version))) {
            file_message(err, "cannot write", "standard output", errno);
            return exit_some_failed;
        }
        return exit_all_converted;
    }

    const bool several_sources = esnconv::several_sources(options.items);

    std::optional<esnconv::OutputFile> output_file;
    if (options.output) {
        output_file.emplace(*options.output);
        if (output_file->fd() < 0) {
            file_message(err, "cannot write", *options.output, output_file->error_number());
            return exit_some_failed;
        }
    }
    const std::string_view output_name =
        options.output ? std::string_view(*options.output) : std::string_view("standard output");
    const int out_fd = output_file ? output_file->fd() : STDOUT_FILENO;
    esnconv::widen_pipe(out_fd);
    esnconv::OutputBuffer out(out_fd, output_block);
    const esnconv::Format format = options.format;
    esnconv::Converter converter(format, out, err);
    if (options.header) {
        converter.begin();
    }

    bool ok = true;
    bool complete = true; // every input was read to its end
    // One set of threads for every input of the run, started by the first that needs them.
    std::optional<esnconv::ParallelConversion> parallel;
    // And one line buffer for those read on this thread.
    std::optional<esnconv::LineReader> reader;
    const auto convert_fd = [&](int fd, std::string_view name) {
        const std::string_view source = several_sources ? name : std::string_view();
        converter.set_source(source);
        int read_error = 0;
        if (options.jobs > 1) {
            if (!parallel) {
                parallel.emplace(format, options.jobs, esnconv::line_capacity);
            }
            const esnconv::ParallelResult result =
                parallel->convert(fd, out, err, converter.wrote_records(), source);
            if (result.wrote_records) {
                converter.follow_records();
            }
            ok = ok && result.all_converted;
            read_error = result.read_error;
        } else {
            if (!reader) {
                reader.emplace(fd, esnconv::line_capacity, [&] { out.flush(); });
            } else {
                reader->restart(fd);
            }
            esnconv::Line line;
            while (reader->next(line)) {
                converter.convert(esnconv::Origin::line, line.number, line.text, line.too_long);
            }
            read_error = reader->error_number();
        }
        if (read_error != 0) {
            out.flush();
            file_message(err, "cannot read", name, read_error);
            ok = false;
            complete = false;
        }
    };

    for (const Item& item : options.items) {
        switch (item.kind) {
        case Item::Kind::argument: {
            converter.set_source(several_sources ? "argument" : "");
            const std::size_t failures = converter.failures();
            converter.convert(esnconv::Origin::argument, item.number, item.text);
            // "esnconv inventory.txt" meant the file, most likely.
            if (converter.failures() > failures && ::access(item.text.c_str(), F_OK) == 0) {
                err.append(esnconv::message_prefix);
                err.append("to read the file ");
                err.append(quoted(item.text));
                err.append(", give it with -i\n");
                err.flush();
            }
            break;
        }
        case Item::Kind::standard_input:
            convert_fd(STDIN_FILENO, "standard input");
            break;
        case Item::Kind::file: {
            const int fd = ::open(item.text.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                out.flush();
                file_message(err, "cannot open", item.text, errno);
                ok = false;
                complete = false;
                break;
            }
            convert_fd(fd, item.text);
            ::close(fd);
            break;
        }
        }
    }
    out.flush();

    ok = ok && converter.all_converted();
    if (out.failed()) {
        file_message(err, "cannot write", output_name, out.error_number());
        return exit_some_failed;
    }
    if (output_file) {
        // An input that could not be read leaves a file that is replaced as it was.
        if (!complete && output_file->replaces()) {
            err.append(esnconv::message_prefix);
            esnconv::append_escaped(err, *options.output);
            err.append(" left as it was\n");
            err.flush();
            return exit_some_failed;
        }
        if (!output_file->commit()) {
            file_message(err, "cannot write", output_name, output_file->error_number());
            return exit_some_failed;
        }
    }
    // Everything is written and in place. The threads, asleep, and the blocks are left to the
    // exit, which gives the memory back at once: freed one by one, each block unmapped would
    // interrupt every core a thread ran on.
    err.flush();
    std::exit(ok ? exit_all_converted : exit_some_failed);
}
