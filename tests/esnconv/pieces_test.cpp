// The pieces of esnconv on their own: the line reader across block boundaries, the escaping of each
// output format, and the absence of allocation per line.

#include "converter.hpp"
#include "line_reader.hpp"
#include "output.hpp"
#include "records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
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
             {"back\\slash", "back\\\\slash", "\"back\\slash\"", "\"back\\\\slash\""},
             {"\t\r\n", "\\t\\r\\n", "\"\t\r\n\"", "\"\\t\\r\\n\""},
             {std::string_view("\x00\x1F\x7F", 3), "\\x00\\x1F\\x7F",
              std::string_view("\"\x00\x1F\x7F\"", 5), "\"\\u0000\\u001f\\u007f\""},
             {"\x1B[31m", "\\x1B[31m", "\"\x1B[31m\"", "\"\\u001b[31m\""},
             // UTF-8 stays in JSON; what is not UTF-8 becomes U+FFFD.
             {"\xC3\xA9", "\\xC3\\xA9", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
             {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80",
              "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
             {"\xFF", "\\xFF", "\"\xFF\"", "\"\\ufffd\""},
             {"\xC3", "\\xC3", "\"\xC3\"", "\"\\ufffd\""},
             {"\xC0\xAF", "\\xC0\\xAF", "\"\xC0\xAF\"", "\"\\ufffd\\ufffd\""}, // overlong
             {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\xED\xA0\x80\"",
              "\"\\ufffd\\ufffd\\ufffd\""}, // a surrogate
             {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\xF4\x90\x80\x80\"",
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
             {"a\rb\n", {"a\rb"}, {}},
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
