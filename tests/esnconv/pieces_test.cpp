// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of esnconv on their own: the line reader across block boundaries, the escaping of each
// output format, the records written in place, and the absence of allocation per line.

#include "esnconv/converter.hpp"
#include "esnconv/line_reader.hpp"
#include "esnconv/output.hpp"
#include "esnconv/parallel.hpp"
#include "esnconv/records.hpp"
#include "esnconv/sources.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What a function writes through an OutputBuffer, read back from a pipe.
template <class Write>
std::string written(Write write) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    {
        esnconv::OutputBuffer out(fds[1], 16); // small, so that appends cross flushes
        write(out);
    }
    ::close(fds[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; (got = ::read(fds[0], block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    return text;
}

struct Escape {
    std::string_view input;
    std::string_view terminal;
    std::string_view csv;
    std::string_view json;
};

TEST(Escaping, EachFormatQuotesWhatItMust) {
    for (const auto& row : std::vector<Escape>{
             {"82BC614E", "82BC614E", "\"82BC614E\"", "\"82BC614E\""},
             {"", "", "\"\"", "\"\""},
             {"a\"b", "a\\\"b", "\"a\"\"b\"", "\"a\\\"b\""},
             {"\"\"", "\\\"\\\"", "\"\"\"\"\"\"", "\"\\\"\\\"\""},
             {"a,b", "a,b", "\"a,b\"", "\"a,b\""},
             {"back\\slash", "back\\\\slash", "\"back\\\\slash\"", "\"back\\\\slash\""},
             {"\t\r\n", "\\t\\r\\n", "\"'\\t\\r\\n\"", "\"\\t\\r\\n\""},
             {std::string_view("\x00\x1F\x7F", 3), "\\x00\\x1F\\x7F", "\"\\x00\\x1F\\x7F\"",
              "\"\\u0000\\u001f\\u007f\""},
             {"\x1B[31m", "\\x1B[31m", "\"\\x1B[31m\"", "\"\\u001b[31m\""},
             // UTF-8 stays in JSON; what is not UTF-8 becomes U+FFFD.
             {"\xC3\xA9", "\\xC3\\xA9", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
             {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80",
              "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
             // C1 controls and bidirectional controls are UTF-8 but escaped as control bytes.
             {"\xC2\x9B"
              "31m\xC2\x85",
              "\\xC2\\x9B31m\\xC2\\x85", "\"\\u009B31m\\u0085\"", "\"\\u009b31m\\u0085\""},
             {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\\xC2\\xA0",
              "\"\\u0080\\u009F\xC2\xA0\"", "\"\\u0080\\u009f\xC2\xA0\""},
             {"a\xE2\x80\xAE"
              "cod.exe",
              "a\\xE2\\x80\\xAEcod.exe", "\"a\\u202Ecod.exe\"", "\"a\\u202ecod.exe\""},
             {"\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C\xE2\x80\xA9",
              "\\xE2\\x80\\xAA\\xE2\\x81\\xA6\\xE2\\x81\\xA9\\xE2\\x80\\x8F\\xD8\\x9C\\xE2\\x80\\xA"
              "9",
              "\"\\u202A\\u2066\\u2069\\u200F\\u061C\xE2\x80\xA9\"",
              "\"\\u202a\\u2066\\u2069\\u200f\\u061c\xE2\x80\xA9\""},
             {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xAA",
              "\\xE2\\x80\\xA9\\xE2\\x80\\xAF\\xE2\\x81\\xAA",
              "\"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xAA\"",
              "\"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xAA\""},
             {"\xFF", "\\xFF", "\"\\xFF\"", "\"\\ufffd\""},
             {"\xC3", "\\xC3", "\"\\xC3\"", "\"\\ufffd\""},
             {"\xC0\xAF", "\\xC0\\xAF", "\"\\xC0\\xAF\"", "\"\\ufffd\\ufffd\""}, // overlong
             {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\\xED\\xA0\\x80\"",
              "\"\\ufffd\\ufffd\\ufffd\""}, // a surrogate
             {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\\xF4\\x90\\x80\\x80\"",
              "\"\\ufffd\\ufffd\\ufffd\\ufffd\""}, // above U+10FFFF
             {"long enough to cross the buffer \"twice\"",
              "long enough to cross the buffer \\\"twice\\\"",
              "\"long enough to cross the buffer \"\"twice\"\"\"",
              "\"long enough to cross the buffer \\\"twice\\\"\""},
         }) {
        const std::string label = "input \"" + std::string(row.terminal) + "\"";
        EXPECT_EQ(written([&](auto& out) { esnconv::append_escaped(out, row.input); }),
                  row.terminal)
            << label;
        EXPECT_EQ(written([&](auto& out) { esnconv::append_csv_field(out, row.input); }), row.csv)
            << label;
        EXPECT_EQ(written([&](auto& out) { esnconv::append_json_string(out, row.input); }),
                  row.json)
            << label;
    }
}

// A spreadsheet that trims blanks before it reads a cell runs a formula after them, and some take
// the full-width signs for the ASCII ones: such cells are made text too, in CSV and TSV alike.
TEST(Escaping, CellsThatASpreadsheetRunsOnceTrimmedAreText) {
    struct Row {
        std::string_view input;
        bool made_text;
    };
    for (const Row& row : std::vector<Row>{
             {"=1+1", true},
             {"  =CONCATENATE(\"a\",\"b\")", true},
             {" \t+1", true},
             {"\xC2\xA0-1", true},                      // no-break space
             {"\xE2\x80\x83\xE3\x80\x80@SUM(1)", true}, // em space, ideographic space
             {"\xE2\x80\xAF\xE2\x81\x9F=1", true},      // narrow no-break, medium mathematical
             {"\xEF\xBB\xBF=1", true},                  // a byte-order mark
             {"\xE2\x80\x8B=1", true},                  // zero width space
             {"\xEF\xBC\x9D"
              "1+1",
              true}, // full-width =
             {"\xEF\xBC\x8B"
              "1",
              true}, // full-width +
             {"\xEF\xBC\x8D"
              "1",
              true},                         // full-width -
             {"  \xEF\xBC\xA0SUM(1)", true}, // full-width @ after spaces
             {"82BC614E", false},
             {"  82BC614E", false},
             {"\xC2\xA0"
              "82BC614E=",
              false}, // a sign later on runs nothing
             {"a=1", false},
             {"\xEF\xBC\x9E"
              "1",
              false},           // full-width >, not a formula
             {"\xFF=1", false}, // not UTF-8: no spreadsheet trims it
             {"   ", false},
         }) {
        const std::string csv =
            written([&](auto& out) { esnconv::append_csv_field(out, row.input); });
        const std::string tsv =
            written([&](auto& out) { esnconv::append_tsv_field(out, row.input); });
        EXPECT_EQ(csv.starts_with("\"'"), row.made_text) << row.input << ": " << csv;
        EXPECT_EQ(tsv.starts_with("'"), row.made_text) << row.input << ": " << tsv;
    }
}

// The line end is searched a word at a time: against a plain search for every length and place,
// with the bytes that differ from "\n" or "\r" by a bit or by one next to it.
TEST(LineReader, FindsTheFirstLineEnd) {
    for (const char line_end : {'\n', '\r'}) {
        for (const char other :
             {'\x0B', '\x09', '\x8A', '\x0C', '\x0F', '\x8D', '\x1D', '\x00', '\x2A', 'x'}) {
            for (std::size_t size = 0; size <= 40; ++size) {
                for (std::size_t at = 0; at <= size; ++at) {
                    std::string text(size, other);
                    if (at < size) {
                        text[at] = line_end;
                        if (at + 3 < size) {
                            text[at + 3] = line_end == '\n' ? '\r' : '\n'; // the other one after
                        }
                    }
                    const char* begin = text.data();
                    const char* end = begin + text.size();
                    const char* expected = at < size ? begin + at : nullptr;
                    ASSERT_EQ(esnconv::find_line_end(begin, end), expected)
                        << "size " << size << ", line end " << static_cast<int>(line_end) << " at "
                        << at << ", other byte "
                        << static_cast<int>(static_cast<unsigned char>(other));
                }
            }
        }
    }
}

// Lines of a file read through a tiny buffer, so that every case straddles a block boundary.
std::vector<esnconv::Line> read_lines(const std::string& content, std::size_t capacity,
                                      std::vector<std::string>& texts) {
    char path[] = "/tmp/esnconv-lines-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::lseek(fd, 0, SEEK_SET);
    ::unlink(path);
    int reads = 0;
    esnconv::LineReader reader(fd, capacity, [&] { ++reads; });
    std::vector<esnconv::Line> lines;
    for (esnconv::Line line; reader.next(line);) {
        texts.emplace_back(line.text);
        lines.push_back(line);
    }
    EXPECT_EQ(reader.error_number(), 0);
    EXPECT_GT(reads, 0) << "before_read runs before reading";
    ::close(fd);
    return lines;
}

TEST(LineReader, SplitsLinesAcrossBlocks) {
    struct Row {
        std::string content;
        std::vector<std::string> texts;
        std::vector<std::size_t> too_long; // numbers of the lines marked too long
    };
    for (const auto& row : std::vector<Row>{
             {"", {}, {}},
             {"\n", {""}, {}},
             {"abc", {"abc"}, {}},
             {"abc\ndefgh\n", {"abc", "defgh"}, {}},
             {"abc\r\ndef\r\n\r\n", {"abc", "def", ""}, {}},
             // A lone "\r" ends a line too, and "\r\n" is one line end, also when a read ends
             // between its two characters.
             {"a\rb\n", {"a", "b"}, {}},
             {"\r\r\n\n", {"", "", ""}, {}},
             {"12345678\r\n89\r", {"12345678", "89"}, {}},
             {"1234567\r\n\r\n", {"1234567", ""}, {}},
             {"123456789\r\nok\rok\r", {"12345678", "ok", "ok"}, {1}},
             {"12345678\n", {"12345678"}, {}},
             {"1234567\n89\n", {"1234567", "89"}, {}},
             // Longer than the 8-character buffer: its beginning, once, then the next line.
             {"123456789012345678901\nok\n", {"12345678", "ok"}, {1}},
             {"ok\n123456789012345678901", {"ok", "12345678"}, {2}},
             {"123456789\n", {"12345678"}, {1}},
         }) {
        std::vector<std::string> texts;
        const auto lines = read_lines(row.content, 8, texts);
        EXPECT_EQ(texts, row.texts) << "content \"" << row.content << "\"";
        std::vector<std::size_t> too_long;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].number, i + 1);
            if (lines[i].too_long) {
                too_long.push_back(lines[i].number);
            }
        }
        EXPECT_EQ(too_long, row.too_long) << "content \"" << row.content << "\"";
    }
}

// A text in pieces, cut at every place: the lines and their count are those of the whole.
TEST(LineSplitter, SplitsAtEveryLineEndAcrossPieces) {
    const std::string text = "82BC614E\r\n12G45678\r130/12345678\n \r\r\n\rA10000009296F2";
    const std::vector<std::string> expected = {"82BC614E", "12G45678", "130/12345678",  " ",
                                               "",         "",         "A10000009296F2"};
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string_view first = std::string_view(text).substr(0, cut);
        const std::string_view second = std::string_view(text).substr(cut);
        // Pieces are whole lines, as blocks are; the end of the first is the only line end that
        // may be split.
        if (!first.empty() && first.back() != '\n' && first.back() != '\r') {
            continue;
        }
        std::vector<std::string> lines;
        esnconv::LineSplitter head;
        std::string_view rest = first;
        for (std::string_view line; head.next(rest, line);) {
            lines.emplace_back(line);
        }
        const bool after_cr = !first.empty() && first.back() == '\r';
        esnconv::LineSplitter tail(after_cr);
        rest = second;
        for (std::string_view line; tail.next(rest, line);) {
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, expected) << "cut at " << cut;
        EXPECT_EQ(esnconv::count_line_ends(first, false) +
                      esnconv::count_line_ends(second, after_cr),
                  expected.size() - 1)
            << "cut at " << cut;
    }
}

// The output pipe grows to what the system allows a program (at most 1 MiB); a file is left as
// it is.
TEST(WidenPipe, GrowsAPipeToTheLimitAndLeavesAFileAlone) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    const int before = ::fcntl(fds[1], F_GETPIPE_SZ);
    esnconv::widen_pipe(fds[1]);
    const int after = ::fcntl(fds[1], F_GETPIPE_SZ);
    int limit = 1 << 20;
    std::ifstream("/proc/sys/fs/pipe-max-size") >> limit;
    EXPECT_EQ(after, std::max(before, std::min(limit, 1 << 20)));
    ::close(fds[0]);
    ::close(fds[1]);

    test_support::TempDir dir;
    const int file = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    esnconv::widen_pipe(file); // no pipe: nothing to do, and nothing fails
    EXPECT_EQ(::write(file, "x", 1), 1);
    ::close(file);
}

// Line ends counted over texts longer than the runs the count goes in, with "\r\n" pairs across
// every place a run may end, against a count a byte at a time.
TEST(CountLineEnds, LongTextsOfMixedLineEnds) {
    const auto one_at_a_time = [](std::string_view text, bool after_cr) {
        std::size_t count = 0;
        for (const char c : text) {
            count += static_cast<std::size_t>(c == '\r' || (c == '\n' && !after_cr));
            after_cr = c == '\r';
        }
        return count;
    };
    std::mt19937 random(7);
    const char alphabet[] = {'\r', '\n', 'A', '0'};
    for (int round = 0; round < 300; ++round) {
        std::string text(static_cast<std::size_t>(random() % 2000), 'x');
        for (char& c : text) {
            c = alphabet[random() % 4];
        }
        for (const bool after_cr : {false, true}) {
            EXPECT_EQ(esnconv::count_line_ends(text, after_cr), one_at_a_time(text, after_cr))
                << "round " << round << ", after_cr " << after_cr;
        }
    }
    // Only "\r\n": a pair across each run's end.
    std::string pairs;
    for (int i = 0; i < 1000; ++i) {
        pairs += "\r\n";
    }
    EXPECT_EQ(esnconv::count_line_ends(pairs, false), 1000u);
    EXPECT_EQ(esnconv::count_line_ends(pairs.substr(1), true), 999u);
}

// Blocks of standard input are cut where a read ends: a "\r" that ends one read and the "\n" that
// begins the next still make one line end, and the line numbers go on across them.
TEST(ConvertInParallel, CrLfSplitBetweenReads) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([fd = fds[1]] {
        for (const std::string_view piece : {"82BC614E\r", "\n12G45678\r", "\n\r", "\nCA266D8A"}) {
            EXPECT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
            // Gives the reader the chance to cut a block here; the output is the same either way.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    });
    esnconv::OutputBuffer out(64);
    esnconv::OutputBuffer err(64);
    const esnconv::ParallelResult result =
        esnconv::convert_in_parallel(esnconv::Format::csv, fds[0], out, err, 2, 1024, false);
    writer.join();
    ::close(fds[0]);
    EXPECT_FALSE(result.all_converted);
    EXPECT_EQ(result.read_error, 0);
    std::vector<std::string> starts;
    std::istringstream rows{std::string(out.contents())};
    for (std::string row; std::getline(rows, row);) {
        starts.push_back(row.substr(0, row.find(',', row.find(',') + 1)));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"1,\"ESN\"", "2,\"error\"", "4,\"ESN\""}))
        << out.contents();
    EXPECT_EQ(err.contents(), "esnconv: line 2: \"12G45678\": \"G\" is not a hex digit\n");
}

// Lines of every kind and line end, failing ones and ones longer than the capacity of 1024, the
// last without its line end.
std::string mixed_lines(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string input;
    for (std::size_t i = 0; i < count; ++i) {
        switch (random() % 9) {
        case 0:
            input += "12G45678\n";
            break;
        case 1:
            input += "A10000009296F2\r\n";
            break;
        case 2:
            input += "82BC614E\r";
            break;
        case 3:
            input += " \t\n";
            break;
        case 4:
            input += random() % 50 == 0 ? std::string(3000, '7') + "\n" : "\n";
            break;
        default:
            input += "130/12345678\n";
        }
    }
    return input + "CA266D8A";
}

// What the line-by-line path writes for text with a line capacity of 1024.
std::pair<std::string, std::string> one_line_at_a_time(esnconv::Format format,
                                                       const std::string& text) {
    const int fd = ::memfd_create("lines", 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    esnconv::OutputBuffer out(256);
    esnconv::OutputBuffer err(256);
    {
        esnconv::Converter converter(format, out, err);
        esnconv::LineReader reader(fd, 1024, {});
        for (esnconv::Line line; reader.next(line);) {
            converter.convert(esnconv::Origin::line, line.number, line.text, line.too_long);
        }
    }
    ::close(fd);
    return {std::string(out.contents()), std::string(err.contents())};
}

// A pipe written in pieces of any size, so that blocks are cut wherever a read ends, and the
// threads sleep and wake as the input comes: the records and messages of one thread, in every
// format and with threads from 2 to more than the blocks in flight.
// Converted on the reading thread or not, the input's first short read and the small ones after.
TEST(ConvertInParallel, APipeInPiecesGivesWhatOneThreadGives) {
    const std::string input = mixed_lines(60000, 3);
    for (const esnconv::Format format : {esnconv::Format::text, esnconv::Format::csv,
                                         esnconv::Format::tsv, esnconv::Format::json}) {
        const auto [one_out, one_err] = one_line_at_a_time(format, input);
        for (const auto& [threads, small_inputs_inline] :
             {std::pair{2U, false}, {3U, false}, {32U, false}, {2U, true}, {32U, true}}) {
            int fds[2] = {-1, -1};
            ASSERT_EQ(::pipe(fds), 0);
            std::thread writer([fd = fds[1], &input, threads] {
                std::mt19937 random(threads);
                for (std::size_t at = 0; at < input.size();) {
                    const std::size_t piece = std::min<std::size_t>(
                        input.size() - at, random() % 4 == 0 ? random() % 16 : random() % 70000);
                    EXPECT_EQ(::write(fd, input.data() + at, piece), static_cast<ssize_t>(piece));
                    at += piece;
                }
                ::close(fd);
            });
            esnconv::OutputBuffer out(64);
            esnconv::OutputBuffer err(64);
            esnconv::ParallelConversion conversion(format, threads, 1024, small_inputs_inline);
            const esnconv::ParallelResult result = conversion.convert(fds[0], out, err, false);
            writer.join();
            ::close(fds[0]);
            const std::string name = std::to_string(static_cast<int>(format)) + " " +
                                     std::to_string(threads) +
                                     (small_inputs_inline ? " inline" : "");
            EXPECT_FALSE(result.all_converted) << name;
            EXPECT_EQ(result.read_error, 0) << name;
            EXPECT_TRUE(out.contents() == one_out) << name;
            EXPECT_TRUE(err.contents() == one_err) << name;
        }
    }
}

// Reads what has come on fd within ten seconds, or "" if nothing has.
std::string read_within(int fd) {
    pollfd request{fd, POLLIN, 0};
    if (::poll(&request, 1, 10000) != 1) {
        return {};
    }
    char block[4096];
    const ssize_t got = ::read(fd, block, sizeof block);
    return got > 0 ? std::string(block, static_cast<std::size_t>(got)) : std::string();
}

// Someone typing at a terminal, or a program writing a line at a time into a pipe, gets each
// line's record while the next line is still to come, whatever the threads.
TEST(ConvertInParallel, EachLineIsAnsweredBeforeTheNextComes) {
    for (const bool terminal : {true, false}) {
        int input[2] = {-1, -1}; // read end, write end
        if (terminal) {
            input[1] = ::posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(input[1], 0);
            ASSERT_EQ(::grantpt(input[1]), 0);
            ASSERT_EQ(::unlockpt(input[1]), 0);
            input[0] = ::open(::ptsname(input[1]), O_RDWR | O_NOCTTY);
            ASSERT_GE(input[0], 0);
            termios mode{};
            ASSERT_EQ(::tcgetattr(input[0], &mode), 0);
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO); // nobody reads the echo
            ASSERT_EQ(::tcsetattr(input[0], TCSANOW, &mode), 0);
        } else {
            ASSERT_EQ(::pipe(input), 0);
        }
        int output[2] = {-1, -1};
        ASSERT_EQ(::pipe(output), 0);
        std::thread reader([&] {
            esnconv::OutputBuffer out(output[1], 1 << 16);
            esnconv::OutputBuffer err(64);
            esnconv::ParallelConversion conversion(esnconv::Format::csv, 4, 1024);
            const esnconv::ParallelResult result = conversion.convert(input[0], out, err, false);
            EXPECT_TRUE(result.all_converted);
            out.flush();
            ::close(output[1]);
        });
        const auto type = [&](std::string_view line) {
            EXPECT_EQ(::write(input[1], line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
        };
        type("82BC614E\n");
        EXPECT_EQ(read_within(output[0]).substr(0, 8), "1,\"ESN\",") << terminal;
        type("CA266D8A\n");
        EXPECT_EQ(read_within(output[0]).substr(0, 8), "2,\"ESN\",") << terminal;
        if (terminal) {
            type("\x04"); // end of input, as typed
        } else {
            ::close(input[1]);
        }
        reader.join();
        EXPECT_EQ(read_within(output[0]), "") << terminal;
        ::close(input[0]);
        if (terminal) {
            ::close(input[1]);
        }
        ::close(output[0]);
    }
}

// What a RecordWriter makes of records, collected in memory from a buffer small enough to grow.
template <class Write>
std::string records(esnconv::Format format, Write write) {
    esnconv::OutputBuffer out(16);
    esnconv::RecordWriter writer(format, out);
    write(writer);
    return std::string(out.contents());
}

std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> fields(1);
    for (const char c : row) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Line numbers count up in their text from one line to the next: across every carry, and after
// jumps, as std::to_string writes them.
TEST(RecordWriter, WritesEveryLineNumber) {
    std::vector<std::size_t> lines;
    for (std::size_t line = 1; line <= 1100; ++line) {
        lines.push_back(line);
    }
    for (const std::size_t line :
         {std::size_t{9}, std::size_t{10}, std::size_t{99999}, std::size_t{7},
          std::size_t{99999999}, std::size_t{100000000}, std::size_t{100000001},
          std::size_t{123456789012}, std::size_t{9999999999999999}, std::size_t{10000000000000000},
          std::size_t{10000000000000001}, std::size_t{18446744073709551614U},
          std::size_t{18446744073709551615U}, std::size_t{0}, std::size_t{1}}) {
        lines.push_back(line);
    }
    const esn::Reading id{esn::Esn(0x82BC614E)};
    for (const auto format : {esnconv::Format::csv, esnconv::Format::json}) {
        const std::string text = records(format, [&](auto& writer) {
            for (const std::size_t line : lines) {
                writer.write(line, "82BC614E", id);
            }
        });
        std::istringstream rows(text);
        for (const std::size_t line : lines) {
            std::string row;
            ASSERT_TRUE(std::getline(rows, row));
            const std::string expected = format == esnconv::Format::csv
                                             ? std::to_string(line) + ","
                                             : "{\"line\":" + std::to_string(line) + ",";
            ASSERT_TRUE(row.starts_with(expected)) << row;
        }
    }
}

TEST(RecordWriter, WritesEveryManufacturerCode) {
    for (std::uint32_t code = 0; code < 256; ++code) {
        const esn::Reading id{esn::Esn((code << 24) | 0x123456)};
        const std::string csv =
            records(esnconv::Format::csv, [&](auto& writer) { writer.write(1, "x", id); });
        ASSERT_EQ(fields_of(csv).at(7), std::to_string(code)) << csv;
        const std::string json =
            records(esnconv::Format::json, [&](auto& writer) { writer.write(1, "x", id); });
        EXPECT_NE(json.find("\"manufacturer_code\":" + std::to_string(code) +
                            (code == 128 ? ",\"note\"" : "}")),
                  std::string::npos)
            << json;
        const std::string text =
            records(esnconv::Format::text, [&](auto& writer) { writer.write(1, "x", id); });
        EXPECT_NE(text.find("  manufacturer code    " + std::to_string(code) +
                            (code == 128 ? " (" : "\n")),
                  std::string::npos)
            << text;
    }
}

// An input is copied as it is when it needs no escape, and escaped when it does, however long.
TEST(RecordWriter, EscapesTheInputOfAGoodRecordWhereItMust) {
    const esn::Reading id{esn::Esn(0x82BC614E)};
    const std::string spaced = "82" + std::string(300, ' ') + "BC614E";
    struct Row {
        std::string input;
        std::string text;
        std::string csv;
        std::string json;
    };
    for (const auto& row : std::vector<Row>{
             {"82BC614E", "ESN 82BC614E\n", "1,\"ESN\",\"82BC614E\",",
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\"82BC614E\","},
             {" \t82BC-614E\t", "ESN  \\t82BC-614E\\t\n", "1,\"ESN\",\" \\t82BC-614E\\t\",",
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\" \\t82BC-614E\\t\","},
             {"82\"BC\\614E", "ESN 82\\\"BC\\\\614E\n", "1,\"ESN\",\"82\"\"BC\\\\614E\",",
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\"82\\\"BC\\\\614E\","},
             {spaced, "ESN " + spaced + "\n", "1,\"ESN\",\"" + spaced + "\",",
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\"" + spaced + "\","},
             {spaced + "\t", "ESN " + spaced + "\\t\n", "1,\"ESN\",\"" + spaced + "\\t\",",
              "{\"line\":1,\"kind\":\"ESN\",\"input\":\"" + spaced + "\\t\","},
         }) {
        const auto write = [&](auto& writer) { writer.write(1, row.input, id); };
        const std::string text = records(esnconv::Format::text, write);
        const std::string csv = records(esnconv::Format::csv, write);
        const std::string json = records(esnconv::Format::json, write);
        EXPECT_TRUE(text.starts_with(row.text)) << text;
        EXPECT_TRUE(csv.starts_with(row.csv)) << csv;
        EXPECT_TRUE(json.starts_with(row.json)) << json;
        // The rest of the record does not depend on the input.
        const std::string after_input = "\"82BC614E\",\"13012345678\",\"130/12345678\","
                                        "\"14/05/06/33468\",130,,,,,,,,,,,,\n";
        EXPECT_EQ(csv.substr(row.csv.size()), after_input) << csv;
    }
}

// Inputs as they are are copied in words, and those that need escaping, or that a spreadsheet
// would run, go through the escaping functions: one character that needs it, at every place of
// inputs of every length around the words' sizes, gives what the escaping functions give.
TEST(RecordWriter, EscapesOneCharacterAtEveryPlaceOfShortInputs) {
    const esn::Reading id{esn::Esn(0x82BC614E)};
    const auto escaped = [](auto escape, const std::string& input) {
        esnconv::OutputBuffer out(16);
        escape(out, input);
        return std::string(out.contents());
    };
    for (std::size_t size = 1; size <= 34; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char c : {'"', '\\', '\x7F', '\x1F', '\x80', '\xC3', '=', ' ', '\t', 'a'}) {
                std::string input(size, '8');
                input[at] = c;
                const auto write = [&](auto& writer) { writer.write(1, input, id); };
                const std::string text = records(esnconv::Format::text, write);
                const std::string csv = records(esnconv::Format::csv, write);
                const std::string tsv = records(esnconv::Format::tsv, write);
                const std::string json = records(esnconv::Format::json, write);
                const std::string shown = escaped(esnconv::append_escaped, input);
                ASSERT_TRUE(text.starts_with("ESN " + shown + "\n")) << text;
                const std::string cell = escaped(esnconv::append_csv_field, input);
                ASSERT_TRUE(csv.starts_with("1,\"ESN\"," + cell + ",\"82BC614E\",")) << csv;
                const std::string tsv_cell = escaped(esnconv::append_tsv_field, input);
                ASSERT_TRUE(tsv.starts_with("1\tESN\t" + tsv_cell + "\t82BC614E\t")) << tsv;
                const std::string string = escaped(esnconv::append_json_string, input);
                ASSERT_TRUE(json.starts_with("{\"line\":1,\"kind\":\"ESN\",\"input\":" + string +
                                             ",\"esn\":"))
                    << json;
            }
        }
    }
}

TEST(Sources, SeveralWhenLinesComeFromMoreThanOnePlace) {
    using Kind = esnconv::Item::Kind;
    const esnconv::Item argument{Kind::argument, "82BC614E", 1};
    const esnconv::Item input{Kind::standard_input, "-", 0};
    const esnconv::Item file{Kind::file, "a.txt", 0};
    struct Case {
        const char* what;
        std::vector<esnconv::Item> items;
        bool several;
    };
    for (const Case& c : std::vector<Case>{
             {"arguments alone", {argument, argument, argument}, false},
             {"standard input alone, twice", {input, input}, false},
             {"one file", {file}, false},
             {"two files, even of one name", {file, file}, true},
             {"arguments and standard input", {argument, input}, true},
             {"standard input and a file", {input, file}, true},
             {"arguments and a file", {file, argument}, true},
         }) {
        EXPECT_EQ(esnconv::several_sources(c.items), c.several) << c.what;
    }
}

TEST(OutputBuffer, InMemoryGrowsAndKeepsEverything) {
    esnconv::OutputBuffer out(4);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = std::to_string(i) + (i % 7 == 0 ? std::string(40, 'x') : "");
        out.append(piece);
        out.push_back(',');
        expected += piece + ",";
    }
    out.flush();
    EXPECT_EQ(out.contents(), expected);
    out.clear();
    out.append("again");
    EXPECT_EQ(out.contents(), "again");
}

TEST(OutputBuffer, ReportsAFailedWrite) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    esnconv::OutputBuffer out(fd, 16);
    out.append("more than sixteen characters");
    out.flush();
    EXPECT_TRUE(out.failed());
    EXPECT_NE(out.error_number(), 0);
    ::close(fd);
}

} // namespace
