// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv as a user runs it: arguments and standard input, the three formats, bad lines among
// good ones, and the exit codes.

#include "esn/ids.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::CommandResult;

CommandResult esnconv(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), ESNCONV_PATH);
    return test_support::run_command(args, {.input = input});
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs a Python snippet on text given on its standard input; its output is the answer.
CommandResult python(const std::string& code, const std::string& input) {
    return test_support::run_command({PARVONITE_PYTHON3, "-c", code}, {.input = input});
}

const std::string csv_header =
    "line,kind,input,esn_hex,esn_decimal,esn_amps,esn_tacs,manufacturer_code,meid_hex,"
    "meid_hex_check_digit,meid_decimal,meid_decimal_check_digit,note,error,imei,tac,imei_serial,"
    "software_version,source,eid\n";

TEST(Esnconv, TextForArguments) {
    const CommandResult result = esnconv({"82BC614E", "A10000009296F2", "0x80ffffff"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "ESN 82BC614E\n"
                          "  hex                  82BC614E\n"
                          "  decimal              13012345678\n"
                          "  AMPS                 130/12345678\n"
                          "  TACS                 14/05/06/33468\n"
                          "  manufacturer code    130\n"
                          "\n"
                          "MEID A10000009296F2\n"
                          "  hex                  A10000009296F2, check digit F\n"
                          "  decimal              270113177609606898, check digit 4\n"
                          "  pseudo-ESN hex       8075B7ED\n"
                          "  pseudo-ESN decimal   12807714797\n"
                          "  pseudo-ESN AMPS      128/07714797\n"
                          "  pseudo-ESN TACS      45/31/11/32885\n"
                          "\n"
                          "ESN 0x80ffffff\n"
                          "  hex                  80FFFFFF\n"
                          "  decimal              12816777215\n"
                          "  AMPS                 128/16777215\n"
                          "  TACS                 63/63/15/33023\n"
                          "  manufacturer code    128 (pseudo-ESN, not unique)\n");
}

// Blank lines, CRLF line ends and a last line without its line end, with a bad line among them.
const std::string mixed_input = "82BC614E\r\n"
                                "\n"
                                "  \t \n"
                                "12G45678\n"
                                " 270113177609606898 4 \n"
                                "130/12345678";

TEST(Esnconv, CsvFromStandardInputKeepsLineNumbers) {
    const CommandResult result = esnconv({"--format", "csv"}, mixed_input);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "esnconv: line 4: \"12G45678\": \"G\" is not a hex digit\n");
    EXPECT_EQ(result.out,
              csv_header +
                  "1,\"ESN\",\"82BC614E\",\"82BC614E\",\"13012345678\",\"130/12345678\","
                  "\"14/05/06/33468\",130,,,,,,,,,,,,\n"
                  "4,\"error\",\"12G45678\",,,,,,,,,,,\"\"\"G\"\" is not a hex digit\",,,,,,\n"
                  "5,\"MEID\",\" 270113177609606898 4 \",\"8075B7ED\",\"12807714797\","
                  "\"128/07714797\",\"45/31/11/32885\",128,\"A10000009296F2\",\"F\","
                  "\"270113177609606898\",\"4\",\"pseudo-ESN, not unique\",,,,,,,\n"
                  "6,\"ESN\",\"130/12345678\",\"82BC614E\",\"13012345678\",\"130/12345678\","
                  "\"14/05/06/33468\",130,,,,,,,,,,,,\n");
}

// A line ends at LF, CR LF or a lone CR, on one thread and on several; the line numbers count
// lines that way, and a line of blanks between two CRs is blank.
TEST(Esnconv, EveryLineEndEndsALine) {
    const std::string input = "82BC614E\r\n"
                              "12G45678\r"
                              "130/12345678\n"
                              " \t\r"
                              "\r\n"
                              "\r"
                              "A10000009296F2\r";
    for (const std::string jobs : {"1", "4"}) {
        const CommandResult result = esnconv({"-f", "csv", "-j", jobs}, input);
        EXPECT_EQ(result.exit_code, 1) << "jobs " << jobs;
        EXPECT_EQ(result.err, "esnconv: line 2: \"12G45678\": \"G\" is not a hex digit\n")
            << "jobs " << jobs;
        EXPECT_EQ(result.out,
                  csv_header +
                      "1,\"ESN\",\"82BC614E\",\"82BC614E\",\"13012345678\",\"130/12345678\","
                      "\"14/05/06/33468\",130,,,,,,,,,,,,\n"
                      "2,\"error\",\"12G45678\",,,,,,,,,,,\"\"\"G\"\" is not a hex digit\",,,,,,\n"
                      "3,\"ESN\",\"130/12345678\",\"82BC614E\",\"13012345678\",\"130/12345678\","
                      "\"14/05/06/33468\",130,,,,,,,,,,,,\n"
                      "7,\"MEID\",\"A10000009296F2\",\"8075B7ED\",\"12807714797\","
                      "\"128/07714797\",\"45/31/11/32885\",128,\"A10000009296F2\",\"F\","
                      "\"270113177609606898\",\"4\",\"pseudo-ESN, not unique\",,,,,,,\n")
            << "jobs " << jobs;
    }
    const CommandResult text = esnconv({}, "82BC614E\r130/12345678\r");
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(lines_of(text.out).size(), 13U) << text.out; // two records of six lines and a blank
}

// Lines that end in a lone CR only, more of them than the longest line esnconv takes: on several
// threads the blocks are cut at a CR as at an LF, and no line is lost or joined to the next.
TEST(Esnconv, LoneCarriageReturnsAcrossBlocks) {
    std::string input;
    constexpr std::size_t lines = 200000; // some 1.6 MiB: more than the longest line
    for (std::size_t i = 0; i < lines; ++i) {
        input += i % 3 == 0 ? "12G\r" : "82BC614E\r";
    }
    const CommandResult one = esnconv({"-f", "csv", "--no-header", "-j", "1"}, input);
    ASSERT_EQ(lines_of(one.out).size(), lines);
    EXPECT_TRUE(lines_of(one.out).back().starts_with("200000,\"ESN\",\"82BC614E\","))
        << lines_of(one.out).back();
    for (const std::string jobs : {"2", "8"}) {
        const CommandResult many = esnconv({"-f", "csv", "--no-header", "-j", jobs}, input);
        EXPECT_TRUE(many.out == one.out)
            << "jobs " << jobs << ": " << lines_of(many.out).size() << " records";
        EXPECT_TRUE(many.err == one.err) << "jobs " << jobs;
    }
}

TEST(Esnconv, JsonLinesFromStandardInput) {
    const CommandResult result = esnconv({"--format=json"}, mixed_input);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "esnconv: line 4: \"12G45678\": \"G\" is not a hex digit\n");
    EXPECT_EQ(result.out,
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\"82BC614E\",\"esn\":{\"hex\":\"82BC614E\","
              "\"decimal\":\"13012345678\",\"amps\":\"130/12345678\",\"tacs\":\"14/05/06/33468\","
              "\"manufacturer_code\":130}}\n"
              "{\"line\":4,\"kind\":\"error\",\"input\":\"12G45678\",\"error\":\"\\\"G\\\" is "
              "not a hex digit\"}\n"
              "{\"line\":5,\"kind\":\"MEID\",\"input\":\" 270113177609606898 4 \",\"meid\":{"
              "\"hex\":\"A10000009296F2\",\"hex_check_digit\":\"F\",\"decimal\":"
              "\"270113177609606898\",\"decimal_check_digit\":\"4\"},\"pseudo_esn\":{\"hex\":"
              "\"8075B7ED\",\"decimal\":\"12807714797\",\"amps\":\"128/07714797\",\"tacs\":"
              "\"45/31/11/32885\"}}\n"
              "{\"line\":6,\"kind\":\"ESN\",\"input\":\"130/12345678\",\"esn\":{\"hex\":"
              "\"82BC614E\",\"decimal\":\"13012345678\",\"amps\":\"130/12345678\",\"tacs\":"
              "\"14/05/06/33468\",\"manufacturer_code\":130}}\n");
}

TEST(Esnconv, TextReportsBadLinesOnStandardErrorOnly) {
    const CommandResult result = esnconv({}, "12G45678\nCA266D8A\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "esnconv: line 1: \"12G45678\": \"G\" is not a hex digit\n");
    EXPECT_EQ(lines_of(result.out).at(0), "ESN CA266D8A");
    EXPECT_EQ(lines_of(result.out).at(2), "  decimal              20202518410");
}

// Arguments, standard input and files are several sources: every record and message names its
// own, so that line 1 of one never stands for line 1 of another.
TEST(Esnconv, RecordsNameTheirSourceWhenThereAreSeveral) {
    const test_support::TempDir dir;
    const std::string file = (dir / "esnconv_sources.txt").string();
    { std::ofstream(file) << "12G45678\n130/12345678\n"; }
    const CommandResult result =
        esnconv({"-f", "csv", "82BC614E", "-", "-i", file, "1234"}, "\nA10000009296F2\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "esnconv: " + file +
                  ": line 1: \"12G45678\": \"G\" is not a hex digit\n"
                  "esnconv: argument 3: \"1234\": wrong length: 4 digits; an ESN has 8 "
                  "hex or 11 decimal digits, an MEID 14 hex or 18 decimal digits (one "
                  "more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID 32\n");
    std::vector<std::string> starts_and_sources;
    for (const std::string& row : lines_of(result.out)) {
        // The source is the last cell but the EID's.
        const std::size_t eid = row.rfind(',');
        const std::size_t source = row.rfind(',', eid - 1) + 1;
        starts_and_sources.push_back(row.substr(0, row.find(',', row.find(',') + 1)) + " " +
                                     row.substr(source, eid - source));
    }
    EXPECT_EQ(starts_and_sources, (std::vector<std::string>{
                                      "line,kind source",
                                      "1,\"ESN\" \"argument\"",
                                      "2,\"MEID\" \"standard input\"",
                                      "1,\"error\" \"" + file + "\"",
                                      "2,\"ESN\" \"" + file + "\"",
                                      "3,\"error\" \"argument\"",
                                  }))
        << result.out;

    // JSON and text say it too; standard input alone is one source, as before.
    const CommandResult json = esnconv({"-f", "jsonl", "-", "82BC614E"}, "CA266D8A\n");
    EXPECT_TRUE(json.out.starts_with("{\"line\":1,\"source\":\"standard input\",\"kind\":\"ESN\","))
        << json.out;
    const CommandResult text = esnconv({"-i", file, "-"}, "CA266D8A\n");
    EXPECT_NE(text.out.find("ESN 130/12345678\n  source               " + file + ", line 2\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("ESN CA266D8A\n  source               standard input, line 1\n"),
              std::string::npos)
        << text.out;
    const CommandResult one = esnconv({"-f", "json", "-i", file});
    EXPECT_EQ(one.out.find("source"), std::string::npos) << one.out;
    // A file's name given as an identifier is an error that says how to read the file.
    const CommandResult named = esnconv({file});
    EXPECT_EQ(named.exit_code, 1);
    EXPECT_TRUE(named.err.ends_with("esnconv: to read the file '" + file + "', give it with -i\n"))
        << named.err;
    std::remove(file.c_str());
}

TEST(Esnconv, ExitCodes) {
    struct Row {
        std::vector<std::string> args;
        std::string input;
        int exit_code;
    };
    for (const auto& row : std::vector<Row>{
             {{"82BC614E"}, "", 0},
             {{}, "82BC614E\nA10000009296F2\n", 0},
             {{}, "", 0},
             {{}, "\n\n", 0},
             {{"82BC614E", "82BC614"}, "", 1},
             {{}, "82BC614E\nnonsense\n", 1},
             {{"--format", "xml", "82BC614E"}, "", 2},
             {{"--no-such-option"}, "", 2},
             {{"--format"}, "", 2},
             {{"--jobs", "0"}, "", 2},
             {{"--jobs", "256", "82BC614E"}, "", 0}, // as many as the help says
             {{"--jobs", "257", "82BC614E"}, "", 2},
             {{"--help"}, "", 0},
             {{"--version"}, "", 0},
         }) {
        std::string label;
        for (const std::string& arg : row.args) {
            label += arg + ' ';
        }
        const CommandResult result = esnconv(row.args, row.input);
        EXPECT_EQ(result.exit_code, row.exit_code) << label << result.err;
        if (row.exit_code == 2) {
            EXPECT_EQ(result.out, "") << label;
            EXPECT_NE(result.err, "") << label;
        }
    }
}

TEST(Esnconv, HelpAndVersion) {
    const CommandResult help = esnconv({"--help"});
    EXPECT_NE(help.out.find("Usage: esnconv [OPTION]... [ID]..."), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--format"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    const std::string version = esnconv({"--version"}).out;
    EXPECT_TRUE(version.starts_with(std::string("esnconv (ESN Parvonite) ") + PARVONITE_VERSION +
                                    "\nCopyright (C) "))
        << version;
    for (const std::string words :
         {" The ESN Parvonite authors\n",
          "\nLicense GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n",
          "\nThere is NO WARRANTY, to the extent permitted by law.\n"}) {
        EXPECT_NE(version.find(words), std::string::npos) << words << " in " << version;
    }
}

// libcrypto, for the pseudo-ESN of an MEID (or of an IMEI's), is loaded when a digest is first
// needed: a run that meets only ESNs does without it.
TEST(Esnconv, LoadsLibcryptoOnlyForAPseudoEsn) {
    const auto loads_libcrypto = [](std::vector<std::string> args) {
        args.insert(args.begin(), ESNCONV_PATH);
        const CommandResult result =
            test_support::run_command(args, {.env = {{"LD_DEBUG", "libs"}}});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.err.find("libcrypto") != std::string::npos;
    };
    EXPECT_FALSE(loads_libcrypto({"--version"}));
    EXPECT_FALSE(loads_libcrypto(
        {"--format", "csv", "82BC614E", "130/12345678", "14/05/06/33468", "13012345678"}));
    EXPECT_TRUE(loads_libcrypto({"--format", "csv", "82BC614E", "A10000009296F2"}));
    EXPECT_TRUE(loads_libcrypto({"490154203237518"}));
}

TEST(Esnconv, ControlCharactersAreEscapedOnStandardError) {
    const CommandResult result = esnconv({}, "82\x1B[2J\x7F\"\\\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "esnconv: line 1: \"82\\x1B[2J\\x7F\\\"\\\\\": \"\\x1B\" is not a hex digit\n");
}

// CSV readers take back the input in the readable form of the text format's errors (control
// bytes and bytes that are not UTF-8 escaped, UTF-8 kept); JSON readers take back the input.
TEST(Esnconv, CsvAndJsonQuoteAnyInput) {
    const std::string nasty = "a,\"b\"\v,\x01\t\\\xC3\xA9\xFF"; // "\r" would end the line
    const std::string input = nasty + "\n82BC614E\n";

    const CommandResult csv = esnconv({"-f", "csv"}, input);
    EXPECT_EQ(csv.exit_code, 1);
    const CommandResult csv_read =
        python("import csv, io, sys\n"
               "rows = list(csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', "
               "newline='')))\n"
               "print(len(rows), *[len(r) for r in rows])\n"
               "print(rows[1][0], rows[1][1], ascii(rows[1][2]), rows[2][3])\n",
               csv.out);
    ASSERT_EQ(csv_read.exit_code, 0) << csv_read.err << csv.out;
    EXPECT_EQ(csv_read.out,
              "3 20 20 20\n1 error 'a,\"b\"\\\\x0B,\\\\x01\\\\t\\\\\\\\\\xe9\\\\xFF' 82BC614E\n");

    const CommandResult json = esnconv({"-f", "json"}, input);
    EXPECT_EQ(json.exit_code, 1);
    const CommandResult json_read =
        python("import json, sys\n"
               "records = [json.loads(line) for line in sys.stdin.buffer.read().decode("
               "'utf-8').splitlines()]\n"
               "print(ascii(records[0]['input']), records[0]['kind'], records[1]['esn']['amps'])\n",
               json.out);
    ASSERT_EQ(json_read.exit_code, 0) << json_read.err << json.out;
    EXPECT_EQ(json_read.out, "'a,\"b\"\\x0b,\\x01\\t\\\\\\xe9\\ufffd' error 130/12345678\n");
}

// Enough lines to cross many input and output blocks; every record checked against the library.
TEST(Esnconv, StreamsLargeInputs) {
    std::mt19937 random(99);
    std::vector<esn::Esn> ids;
    std::string input;
    for (int i = 0; i < 150000; ++i) {
        ids.emplace_back(static_cast<std::uint32_t>(random()));
        input += ids.back().hex().view();
        input += '\n';
    }
    const CommandResult result = esnconv({"--format", "csv"}, input);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> rows = lines_of(result.out);
    ASSERT_EQ(rows.size(), ids.size() + 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string hex(ids[i].hex().view());
        const std::string expected = std::to_string(i + 1) + ",\"ESN\",\"" + hex + "\",\"" + hex +
                                     "\",\"" + ids[i].decimal().str() + "\"";
        ASSERT_TRUE(rows[i + 1].starts_with(expected)) << rows[i + 1] << " for " << expected;
    }
}

TEST(Esnconv, LinesLongerThanAMebibyteAreOneErrorEach) {
    const std::string input = "82BC614E\n" + std::string(3 << 20, '7') + "\nCA266D8A\n" +
                              std::string((1 << 20) + 1, '8') + "\n" + std::string(1 << 20, '9') +
                              "\n";
    for (const std::string jobs : {"1", "4"}) {
        const CommandResult result = esnconv({"-f", "csv", "-j", jobs}, input);
        EXPECT_EQ(result.exit_code, 1) << "jobs " << jobs;
        EXPECT_EQ(result.err,
                  "esnconv: line 2: \"" + std::string(64, '7') +
                      "\": line too long\n"
                      "esnconv: line 4: \"" +
                      std::string(64, '8') +
                      "\": line too long\n"
                      "esnconv: line 5: \"" +
                      std::string(64, '9') +
                      "\"... (cut, 1048576 bytes in all): wrong length: 1048576 digits; an ESN "
                      "has 8 hex or 11 decimal digits, an MEID 14 hex or 18 decimal digits (one "
                      "more with its check digit), an IMEI 15 digits, an IMEISV 16, an EID 32\n")
            << "jobs " << jobs;
        const std::vector<std::string> rows = lines_of(result.out);
        ASSERT_EQ(rows.size(), 6U) << "jobs " << jobs;
        EXPECT_EQ(rows[2],
                  "2,\"error\",\"" + std::string(64, '7') + "\",,,,,,,,,,,\"line too long\",,,,,,");
        EXPECT_TRUE(rows[3].starts_with("3,\"ESN\",\"CA266D8A\",")) << rows[3];
    }
}

// Conversion on several threads gives exactly what one thread gives, in every format.
TEST(Esnconv, JobsDoNotChangeTheOutput) {
    std::mt19937 random(5);
    std::string input;
    std::size_t lines = 0;
    // Several rounds of reading for any number of threads.
    for (int i = 0; i < 150000; ++i) {
        switch (random() % 8) {
        case 0:
            // After a line ending in "\r" this makes "\r\n", one line end.
            lines -= static_cast<std::size_t>(!input.empty() && input.back() == '\r');
            input += "\n";
            break;
        case 1:
            input += "12G45678\n";
            break;
        case 2:
            input += esn::Meid(random()).decimal().str() + "\r\n";
            break;
        case 4:
            input += esn::Meid(random()).hex().str() + "\r";
            break;
        case 3:
            input += esn::Esn(static_cast<std::uint32_t>(random())).tacs().str() + "\n";
            break;
        default:
            input += esn::Meid(random()).hex().str() + "\n";
            break;
        }
        ++lines;
    }
    input += "82BC614E"; // no line end
    std::string last_record = "\n";
    last_record.append(std::to_string(lines + 1)).append(",\"ESN\",\"82BC614E\",");
    for (const std::string format : {"text", "csv", "json"}) {
        const CommandResult one = esnconv({"-f", format, "-j", "1"}, input);
        EXPECT_EQ(one.exit_code, 1);
        if (format == "csv") {
            EXPECT_NE(one.out.find(last_record), std::string::npos)
                << "the last line, without its line end";
        }
        for (const std::string jobs : {"2", "7"}) {
            const CommandResult many = esnconv({"-f", format, "-j", jobs}, input);
            EXPECT_EQ(many.exit_code, one.exit_code) << format << " jobs " << jobs;
            EXPECT_TRUE(many.out == one.out) << format << " jobs " << jobs;
            EXPECT_TRUE(many.err == one.err) << format << " jobs " << jobs;
        }
    }
}

// Many files, most smaller than a block (read whole and converted on the reading thread) and some
// of several blocks (on the threads that the first of them starts), give the records and messages
// of one thread, each with its source.
TEST(Esnconv, ManyFilesAtAnyJobsGiveTheOutputOfOne) {
    test_support::TempDir dir;
    std::mt19937 random(11);
    std::vector<std::string> args;
    for (int file = 0; file < 60; ++file) {
        std::string text;
        const int lines = file % 15 == 7 ? 20000 : static_cast<int>(random() % 6);
        for (int i = 0; i < lines; ++i) {
            text += random() % 5 == 0 ? std::string("12G45678") : esn::Meid(random()).hex().str();
            text += random() % 3 == 0 ? "\r\n" : "\n";
        }
        const auto path = dir / ("ids" + std::to_string(file) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        args.insert(args.end(), {"-i", path.string()});
    }
    for (const std::string format : {"text", "csv", "json"}) {
        std::vector<std::string> base = {"-f", format};
        base.insert(base.end(), args.begin(), args.end());
        auto with_jobs = [&](const std::string& jobs) {
            std::vector<std::string> all = base;
            all.insert(all.end(), {"-j", jobs});
            return esnconv(all);
        };
        const CommandResult one = with_jobs("1");
        EXPECT_EQ(one.exit_code, 1) << format;
        for (const std::string jobs : {"2", "16"}) {
            const CommandResult many = with_jobs(jobs);
            EXPECT_EQ(many.exit_code, one.exit_code) << format << " jobs " << jobs;
            EXPECT_TRUE(many.out == one.out) << format << " jobs " << jobs;
            EXPECT_TRUE(many.err == one.err) << format << " jobs " << jobs;
        }
    }
}

// The same file twice, an empty one and files without a last line end, each read by the threads
// or whole on the reading thread: in every format the output of one thread, and each file's
// records from its own line 1.
TEST(Esnconv, FilesTwiceEmptyOrUnendedAtAnyJobs) {
    test_support::TempDir dir;
    std::string large;
    for (int i = 0; i < 40000; ++i) {
        large += i % 7 == 0 ? "12G45678\r\n" : (i % 3 == 0 ? "A10000009296F2\r" : "82BC614E\n");
    }
    large += "130/12345678"; // no line end
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string large_path = write("large.txt", large);
    const std::string empty_path = write("empty.txt", "");
    const std::string small_path = write("small.txt", "82BC614E\nCA266D8A");
    const std::vector<std::string> inputs = {"-i", large_path, "-i", empty_path, "-i", large_path,
                                             "-i", small_path, "-i", small_path};
    for (const std::string format : {"text", "csv", "tsv", "json"}) {
        const auto with_jobs = [&](const std::string& jobs) {
            std::vector<std::string> args = {"-f", format, "-j", jobs};
            args.insert(args.end(), inputs.begin(), inputs.end());
            return esnconv(args);
        };
        const CommandResult one = with_jobs("1");
        EXPECT_EQ(one.exit_code, 1) << format;
        if (format == "csv") {
            const std::vector<std::string> rows = lines_of(one.out);
            EXPECT_EQ(rows.size(), 1 + 2 * 40001 + 2 * 2);
            EXPECT_TRUE(rows[40001].starts_with("40001,\"ESN\",\"130/12345678\""));
            EXPECT_TRUE(rows[40002].starts_with("1,")) << "the second reading starts again";
            EXPECT_TRUE(rows.back().starts_with("2,\"ESN\",\"CA266D8A\""));
        }
        for (const std::string jobs : {"2", "3", "32"}) {
            const CommandResult many = with_jobs(jobs);
            EXPECT_EQ(many.exit_code, one.exit_code) << format << " jobs " << jobs;
            EXPECT_TRUE(many.out == one.out) << format << " jobs " << jobs;
            EXPECT_TRUE(many.err == one.err) << format << " jobs " << jobs;
        }
    }
}

// An identifier whose MEID digits are all decimal also carries the IMEI with its check digit and
// the TAC; the kind says what was given.
TEST(Esnconv, ImeiRecordsInEveryFormat) {
    const std::string pseudo =
        "\"80BB2EEC\",\"12812267244\",\"128/12267244\",\"44/59/02/32955\",128,"
        "\"35209900176148\",\"1\",\"089132876801532232\",\"3\","
        "\"pseudo-ESN, not unique\",,\"352099001761481\",\"35209900\","
        "\"176148\",";
    const CommandResult csv =
        esnconv({"-f", "csv", "352099001761481", "3520990017614823", "35209900176148"});
    EXPECT_EQ(csv.exit_code, 0) << csv.err;
    EXPECT_EQ(csv.out, csv_header + "1,\"IMEI\",\"352099001761481\"," + pseudo + ",,\n" +
                           "2,\"IMEISV\",\"3520990017614823\"," + pseudo + "\"23\",,\n" +
                           "3,\"MEID\",\"35209900176148\"," + pseudo + ",,\n");

    const CommandResult json = esnconv({"-f", "json", "35-209900-176148-07"});
    EXPECT_EQ(json.out,
              "{\"line\":1,\"kind\":\"IMEISV\",\"input\":\"35-209900-176148-07\",\"meid\":{"
              "\"hex\":\"35209900176148\",\"hex_check_digit\":\"1\",\"decimal\":"
              "\"089132876801532232\",\"decimal_check_digit\":\"3\"},\"pseudo_esn\":{\"hex\":"
              "\"80BB2EEC\",\"decimal\":\"12812267244\",\"amps\":\"128/12267244\",\"tacs\":"
              "\"44/59/02/32955\"},\"imei\":{\"number\":\"352099001761481\",\"check_digit\":\"1\","
              "\"tac\":\"35209900\",\"serial_number\":\"176148\",\"software_version\":\"07\"}}\n");

    const CommandResult text = esnconv({"352099001761481"});
    EXPECT_NE(text.out.find("IMEI 352099001761481\n"
                            "  MEID hex             35209900176148, check digit 1\n"),
              std::string::npos)
        << text.out;
    EXPECT_TRUE(text.out.ends_with("  IMEI                 352099001761481\n"
                                   "  TAC                  35209900\n"
                                   "  IMEI serial number   176148\n"))
        << text.out;

    // A wrong check digit names the right one.
    const CommandResult wrong = esnconv({"352099001761482"});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.err,
              "esnconv: argument 1: \"352099001761482\": wrong check digit 2, expected 1\n");
}

// An EID's record has its number alone, in the last cell of CSV and TSV; wrong check digits and a
// wrong length are errors that say so.
TEST(Esnconv, EidRecordsInEveryFormat) {
    const std::string eid = "89049032123451234512345678901235";
    const std::string grouped = "8904 9032 1234 5123 4512 3456 7890 1235";
    const CommandResult csv = esnconv({"-f", "csv", grouped, "-"}, eid + "\n");
    EXPECT_EQ(csv.exit_code, 0) << csv.err;
    EXPECT_EQ(csv.out, csv_header + "1,\"EID\",\"" + grouped + "\"," + std::string(15, ',') +
                           "\"argument\",\"" + eid + "\"\n" + "1,\"EID\",\"" + eid + "\"," +
                           std::string(15, ',') + "\"standard input\",\"" + eid + "\"\n");

    const CommandResult tsv = esnconv({"-f", "tsv", "--no-header", eid});
    EXPECT_EQ(tsv.out, "1\tEID\t" + eid + std::string(16, '\t') + '\t' + eid + "\n");

    const CommandResult json = esnconv({"-f", "json", grouped});
    EXPECT_EQ(json.out, "{\"line\":1,\"kind\":\"EID\",\"input\":\"" + grouped +
                            "\",\"eid\":{\"number\":\"" + eid + "\",\"check_digits\":\"35\"}}\n");

    const CommandResult text = esnconv({grouped});
    EXPECT_EQ(text.out, "EID " + grouped + "\n  EID                  " + eid +
                            "\n  check digits         35\n");

    const CommandResult wrong = esnconv(
        {"-f", "csv", "--no-header", eid.substr(0, 30) + "53", eid.substr(0, 31), eid + "0"});
    EXPECT_EQ(wrong.exit_code, 1);
    const std::string lengths = "an ESN has 8 hex or 11 decimal digits, an MEID 14 hex or 18 "
                                "decimal digits (one more with its check digit), an IMEI 15 "
                                "digits, an IMEISV 16, an EID 32";
    EXPECT_EQ(wrong.err, "esnconv: argument 1: \"" + eid.substr(0, 30) +
                             "53\": wrong check digits 53, expected 35\n"
                             "esnconv: argument 2: \"" +
                             eid.substr(0, 31) + "\": wrong length: 31 digits; " + lengths +
                             "\nesnconv: argument 3: \"" + eid + "0\": wrong length: 33 digits; " +
                             lengths + "\n");
    const std::vector<std::string> rows = lines_of(wrong.out);
    ASSERT_EQ(rows.size(), 3U) << wrong.out;
    EXPECT_EQ(rows[0], "1,\"error\",\"" + eid.substr(0, 30) +
                           "53\",,,,,,,,,,,"
                           "\"wrong check digits 53, expected 35\",,,,,,");
}

// Cells that a spreadsheet would run are written as text, and error texts quote the character
// they are about, so that they never start with it; control bytes are escaped. The same in TSV.
TEST(Esnconv, CellsThatASpreadsheetWouldRunAreText) {
    struct Row {
        std::string input;
        std::string csv_cells; // input and error
        std::string tsv_cells;
    };
    for (const Row& row : std::vector<Row>{
             {"=HYPERLINK(\"http://evil.example/?x=1\",\"click\")",
              "\"'=HYPERLINK(\"\"http://evil.example/?x=1\"\",\"\"click\"\")\",,,,,,,,,,,"
              "\"\"\"=\"\" is not a decimal digit\"",
              "'=HYPERLINK(\\\"http://evil.example/?x=1\\\",\\\"click\\\")\t\t\t\t\t\t\t\t\t\t\t"
              "\\\"=\\\" is not a decimal digit"},
             {"+1+1", "\"'+1+1\",,,,,,,,,,,\"\"\"+\"\" is not a hex digit\"",
              "'+1+1\t\t\t\t\t\t\t\t\t\t\t\\\"+\\\" is not a hex digit"},
             {"@SUM(1+1)", "\"'@SUM(1+1)\",,,,,,,,,,,\"\"\"@\"\" is not a hex digit\"",
              "'@SUM(1+1)\t\t\t\t\t\t\t\t\t\t\t\\\"@\\\" is not a hex digit"},
             {"-82BC614E", "\"'-82BC614E\",,,,,,,,,,,\"\"\"-\"\" is not a hex digit\"",
              "'-82BC614E\t\t\t\t\t\t\t\t\t\t\t\\\"-\\\" is not a hex digit"},
             // Blanks first: a spreadsheet that trims them still runs what follows.
             {"  =1+1", "\"'  =1+1\",,,,,,,,,,,\"\"\"=\"\" is not a hex digit\"",
              "'  =1+1\t\t\t\t\t\t\t\t\t\t\t\\\"=\\\" is not a hex digit"},
             {"x\x1B]0;PWNED\a",
              "\"x\\x1B]0;PWNED\\x07\",,,,,,,,,,,\"\"\"x\"\" is not a decimal digit\"",
              "x\\x1B]0;PWNED\\x07\t\t\t\t\t\t\t\t\t\t\t\\\"x\\\" is not a decimal digit"},
         }) {
        const CommandResult csv = esnconv({"-f", "csv"}, row.input + "\n");
        EXPECT_EQ(csv.out, csv_header + "1,\"error\"," + row.csv_cells + ",,,,,,\n") << row.input;
        const CommandResult tsv = esnconv({"-f", "tsv", "--no-header"}, row.input + "\n");
        EXPECT_EQ(tsv.out, "1\terror\t" + row.tsv_cells + "\t\t\t\t\t\t\n") << row.input;
    }
    // A valid identifier after a tab is converted; its input cell is escaped and made text.
    const CommandResult tabbed = esnconv({"-f", "csv", "--no-header"}, "\t82BC614E\n");
    EXPECT_TRUE(tabbed.out.starts_with("1,\"ESN\",\"'\\t82BC614E\",\"82BC614E\",")) << tabbed.out;
}

// TSV has the columns and the values of CSV, tab-separated and without quotes.
TEST(Esnconv, TsvHasTheValuesOfCsv) {
    const std::vector<std::string> ids{"82BC614E",         "A10000009296F2", "352099001761481",
                                       "3520990017614823", "0x80ffffff",     "12G45678"};
    std::vector<std::string> args{"-f", "csv"};
    args.insert(args.end(), ids.begin(), ids.end());
    const CommandResult as_csv = esnconv(args);
    args[1] = "TSV";
    const CommandResult as_tsv = esnconv(args);
    EXPECT_EQ(as_tsv.exit_code, 1);
    const CommandResult same =
        python("import csv, sys\n"
               "csv_text, tsv_text = sys.stdin.read().split('\\0')\n"
               "rows = list(csv.reader(csv_text.splitlines()))\n"
               "tsv = [line.split('\\t') for line in tsv_text.splitlines()]\n"
               "tsv = [[c.replace('\\\\\"', '\"') for c in r] for r in tsv]\n"
               "print(len(rows), len(rows[0]), rows == tsv)\n",
               as_csv.out + '\0' + as_tsv.out);
    EXPECT_EQ(same.out, "7 20 True\n") << same.err << as_tsv.out;
}

TEST(Esnconv, NoHeaderAndJsonl) {
    const std::vector<std::string> ids{"82BC614E", "352099001761481"};
    const CommandResult with = esnconv({"-f", "csv", ids[0], ids[1]});
    const CommandResult without = esnconv({"--no-header", "-f", "csv", ids[0], ids[1]});
    EXPECT_EQ(csv_header + without.out, with.out);
    EXPECT_EQ(esnconv({"-f", "jsonl", ids[0], ids[1]}).out,
              esnconv({"-f", "json", ids[0], ids[1]}).out);
}

TEST(Esnconv, EmptyArgumentIsAnError) {
    const CommandResult result = esnconv({"-f", "csv", "--no-header", "", " ", "82BC614E"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "esnconv: argument 1: \"\": empty identifier\n"
                          "esnconv: argument 2: \" \": empty identifier\n");
    const std::vector<std::string> rows = lines_of(result.out);
    ASSERT_EQ(rows.size(), 3U) << result.out;
    EXPECT_EQ(rows[0], "1,\"error\",\"\",,,,,,,,,,,\"empty identifier\",,,,,,");
    EXPECT_TRUE(rows[2].starts_with("3,\"ESN\",")) << rows[2];
}

// An echoed input is cut to 64 characters in messages; the records keep all of it.
TEST(Esnconv, MessagesCutLongInputs) {
    const std::string huge(130000, 'Z');
    const CommandResult result = esnconv({"-f", "json", huge});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "esnconv: argument 1: \"" + std::string(64, 'Z') +
                              "\"... (cut, 130000 bytes in all): \"Z\" is not a hex digit\n");
    EXPECT_NE(result.out.find(huge), std::string::npos);
}

TEST(Esnconv, UsageErrorsSayWhatIsWrong) {
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Row& row : std::vector<Row>{
             {{"-o"}, "option '-o' needs a value"},
             {{"--input"}, "option '--input' needs a value"},
             {{"-i", ""}, "option '-i' needs a file name"},
             {{"--bogus"}, "unknown option '--bogus'"},
             {{"-x", "82BC614E"}, "unknown option '-x'"},
             {{"--format", "xml"},
              "unknown format 'xml'; the formats are text, csv, tsv, json and jsonl"},
             {{"-j", "0"}, "the number of jobs is 1 to 256, not '0'"},
             {{"--jobs=4x"}, "the number of jobs is 1 to 256, not '4x'"},
             {{"--no-header=yes"}, "option '--no-header' takes no value"},
         }) {
        const CommandResult result = esnconv(row.args);
        EXPECT_EQ(result.exit_code, 2) << row.message;
        EXPECT_EQ(result.out, "") << row.message;
        EXPECT_EQ(result.err,
                  "esnconv: " + row.message + "\nTry 'esnconv --help' for more information.\n");
    }
    // After --, everything is an identifier.
    const CommandResult ids = esnconv({"--", "-x"});
    EXPECT_EQ(ids.exit_code, 1);
    EXPECT_EQ(ids.err, "esnconv: argument 1: \"-x\": \"-\" is not a hex digit\n");
}

TEST(Esnconv, HelpFitsEightyColumnsAndShowsTheOptions) {
    const CommandResult help = esnconv({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    for (const std::string& line : lines_of(help.out)) {
        EXPECT_LE(line.size(), 80U) << line;
    }
    for (const std::string option :
         {"-o, --output FILE", "-i, --input FILE", "--no-header", "tsv", "jsonl",
          "of cores, at most 16", "esnconv --format csv < inventory.txt > inventory.csv"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// --help and --version that cannot write say so, as any output that cannot be written.
TEST(Esnconv, HelpAndVersionReportAFailedWrite) {
    for (const std::string redirect : {">/dev/full", ">&-"}) {
        for (const std::string option : {"--help", "--version"}) {
            const CommandResult result = test_support::run_command(
                {"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " " + redirect,
                 ESNCONV_PATH});
            EXPECT_EQ(result.exit_code, 1) << option << redirect;
            EXPECT_TRUE(result.err.starts_with("esnconv: cannot write standard output: "))
                << option << redirect << ": " << result.err;
        }
    }
}

// -o writes a temporary file beside its target and renames it at the end: a run that cannot
// read all of its input leaves the file as it was, and nothing is left beside it.
TEST(Esnconv, OutputFileIsReplacedOnlyWhenComplete) {
    const test_support::TempDir dir;
    const std::filesystem::path& folder = dir.path();
    const std::string target = (folder / "out.csv").string();
    const auto contents = [&] {
        std::ifstream file(target);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    std::ofstream(target) << "old\n";

    const CommandResult missing =
        esnconv({"-f", "csv", "-o", target, "82BC614E", "-i", (folder / "nothing").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
    EXPECT_EQ(contents(), "old\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});

    const CommandResult written = esnconv({"-f", "csv", "--output", target}, "82BC614E\n12G\n");
    EXPECT_EQ(written.exit_code, 1) << "a line that does not convert is part of the output";
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(contents(), esnconv({"-f", "csv"}, "82BC614E\n12G\n").out);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});

    const CommandResult no_folder = esnconv({"-o", (folder / "no" / "x").string(), "82BC614E"});
    EXPECT_EQ(no_folder.exit_code, 1);
    EXPECT_TRUE(no_folder.err.starts_with("esnconv: cannot write ")) << no_folder.err;
}

} // namespace
