// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The message file reader on byte strings: every splitting rule, the entry and list limits, and
// two properties checked on many generated files.

#include "ticker/entry_reader.hpp"
#include "ticker/ticker.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ticker {
namespace {

using namespace std::literals;
using Entries = std::vector<std::string>;

// Holds one row of the table below. The entry texts are compared only after visible() has rendered
// them, so a row must list exactly the entries expected, with "" for an empty one.
struct SplitCase {
    std::string_view name;
    // An owning string keeps its length with it, so rows with NUL bytes survive, provided the
    // literal has the s suffix. Without it the conversion from a char pointer would end at the
    // first NUL.
    std::string bytes;
    Entries entries;
};

// Shows control bytes, so that a failing row tells what the strings held.
std::string visible(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xB0 is negative and would pass the test for codes
        // below 32 with a negative number. The cast gives 176 instead.
        const auto code = static_cast<unsigned char>(c);
        if (code == '\r') {
            out += "\\r";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 32 || code >= 127) {
            out += "\\x" + std::to_string(code);
        } else {
            out += c;
        }
    }
    return out;
}

// Each entry stands in its own quotes, so that a list of one empty entry, { "" }, differs from an
// empty list, { }. Joined without quotes, the two would compare equal and the tests on empty
// entries would prove nothing.
std::string visible(const Entries& entries) {
    std::string out = "{";
    for (const auto& e : entries) {
        out += " \"" + visible(e) + "\"";
    }
    return out + " }";
}

// The table is built on the first call and lives until the program ends, so the reference returned
// stays valid for the caller's loop.
const std::vector<SplitCase>& split_cases() {
    static const std::vector<SplitCase> cases{
        // Line ends
        {"empty file gives one empty entry", "", {""}},
        {"text without line end", "hello", {"hello"}},
        {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
        {"LF alone is skipped, joining lines", "one\ntwo\n", {"onetwo"}},
        {"LF lines read up to the first comma", "ab\ncd,ef\ngh\n", {"abcd", "efgh"}},
        {"CR right after a skipped LF is skipped too", "one\n\rtwo", {"onetwo"}},
        {"only the first CR after an LF is skipped", "a\n\r\rb", {"a", "b"}},
        {"LF of a CR LF does not make the next CR skipped", "a\r\n\rb", {"a", "", "b"}},
        {"empty CR LF line gives an empty entry", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        {"two empty lines", "\r\n\r\n", {"", ""}},
        {"empty line at the start", "\r\nx", {"", "x"}},
        // Commas
        {"comma splits a line", "one,two\r\n", {"one", "two"}},
        {"comma at a line end gives an empty entry", "one,\r\ntwo", {"one", "", "two"}},
        {"comma at a CR LF end of file gives an empty entry", "one,\r\n", {"one", ""}},
        {"comma right before the end of the file gives none", "one,", {"one"}},
        {"two commas give an empty entry between", "a,,b", {"a", "", "b"}},
        {"a lone comma", ",", {""}},
        // Blanks and tabs
        {"leading spaces and tabs dropped", " \t \tone", {"one"}},
        {"leading blanks mixed with LFs dropped", " \n \t\n x", {"x"}},
        {"trailing spaces cut, tabs kept", "one  \t  \r\n", {"one  \t"}},
        {"trailing tab kept", "one\t,two", {"one\t", "two"}},
        {"inner spaces and tabs kept", "a  b\t c   ,d", {"a  b\t c", "d"}},
        {"blanks only give an empty entry", "   ", {""}},
        {"blanks after the last line give one more empty entry", "a\r\n  ", {"a", ""}},
        {"spaces before a comma cut", "a   ,   b   ", {"a", "b"}},
        // Quotes
        {"quoted entry keeps commas", "\"a, b\",c", {"a, b", "c"}},
        {"quoted entry keeps CR and LF", "\"a\r\nb\nc\rd\"\r\ne", {"a\r\nb\nc\rd", "e"}},
        {"quoted entry keeps its blanks", "\"  a \t \"", {"  a \t "}},
        {"unterminated quote runs to the end", "\"abc, def\r\nghi ", {"abc, def\r\nghi "}},
        {"spaces after the closing quote, then comma", "\"a\"   ,b", {"a", "b"}},
        {"other byte after the closing quote begins the next entry", "\"a\"b,c", {"a", "b", "c"}},
        {"tab after the closing quote begins the next entry", "\"a\"\t,c", {"a", "", "c"}},
        {"LF after the closing quote skipped", "\"a\"\n\"b\"\n", {"a", "b"}},
        {"LF CR after the closing quote skipped", "\"a\"\n\r,b", {"a", "b"}},
        {"CR LF after the closing quote", "\"a\"\r\n\"b\"\r\n", {"a", "b"}},
        {"quote inside an unquoted entry is text", "ab\"c,d", {"ab\"c", "d"}},
        {"empty quoted entry", "\"\",x", {"", "x"}},
        {"blanks before the opening quote dropped", " \t \"a,b\"", {"a,b"}},
        {"quoted wrap mark", "\"0\"", {"0"}},
        // NUL and other bytes
        {"NUL dropped everywhere", "o\0ne\0,\0\"t\0wo\"\0"s, {"one", "two"}},
        {"NUL between CR and LF is not there", "a\r\0\nb"s, {"a", "b"}},
        {"a file of NULs reads as an empty file", "\0\0\0"s, {""}},
        {"high bytes and Ctrl-Z kept in a string", "\xB0\xFF\x1A", {"\xB0\xFF\x1A"}},
        {"wrap mark is an ordinary entry to the reader", "a\r\n0\r\nb", {"a", "0", "b"}},
    };
    return cases;
}

TEST(EntryReaderTest, SplitsBytesIntoEntries) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const auto& c : split_cases()) {
        EXPECT_EQ(visible(read_entries(c.bytes)), visible(c.entries))
            << "case: " << c.name << ", bytes \"" << visible(c.bytes) << "\"";
    }
}

TEST(EntryReaderTest, FeedReportsEachEntryOnTheByteThatEndsIt) {
    EntryReader reader;
    const std::string bytes = "ab,\"c\"d\r\n";
    std::vector<std::size_t> ends;
    Entries entries;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The entry is taken as soon as feed() returns true, before the next byte goes in. At
        // index 6 this matters: the byte that completes "c" is already the first one of "d", so
        // take() must hand out "c" and leave the begun "d" in the reader.
        if (reader.feed(static_cast<unsigned char>(bytes[i]))) {
            ends.push_back(i);
            entries.push_back(reader.take());
        }
    }
    // The comma ends "ab"; the "d" after the closing quote ends "c" and begins "d"; CR ends "d".
    EXPECT_EQ(ends, (std::vector<std::size_t>{2, 6, 7}));
    EXPECT_EQ(entries, (Entries{"ab", "c", "d"}));
    // The entry "d" was already reported at its CR, index 7. If finish() returned true here, a
    // file ending in CR LF would gain an empty entry at its end.
    EXPECT_FALSE(reader.finish()) << "the LF of the CR LF opens no entry";
}

TEST(EntryReaderTest, LongEntryKeepsItsFirstCharactersAndTheRestIsPassedOver) {
    const std::string long_text(max_entry_chars + 1000, 'x');
    // Three ways to meet the limit: 1000 characters too many before a comma, a short entry, and
    // exactly max_entry_chars ended by the end of the input. The surplus x must neither form an
    // entry of their own nor spill into "next".
    const auto entries = read_entries(long_text + ",next\r\n" + std::string(max_entry_chars, 'y'));
    // ASSERT, because the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0], std::string(max_entry_chars, 'x'));
    EXPECT_EQ(entries[1], "next") << "the entry after a long one is whole";
    EXPECT_EQ(entries[2], std::string(max_entry_chars, 'y')) << "an entry at the limit is whole";
}

TEST(EntryReaderTest, EntryLimitAppliesToQuotedEntriesAndInnerSpaces) {
    struct LimitCase {
        std::string_view name;
        std::string bytes;
        Entries entries;
    };
    // With a limit of 4, "a      b" gives "a" and three spaces: the b lies beyond the limit, yet
    // it makes the spaces before it inner ones, which stay. In "ab     " nothing follows the
    // spaces, so they are trailing and go, although they too run past the limit.
    const std::vector<LimitCase> cases{
        {"unquoted cut", "abcdefgh,ij", {"abcd", "ij"}},
        {"quoted cut, comma after it still ends it", "\"ab,cdef\",x", {"ab,c", "x"}},
        {"inner spaces count towards the limit", "a      b,c", {"a   ", "c"}},
        {"trailing spaces beyond the limit cut", "ab     ,c", {"ab", "c"}},
        {"exactly at the limit", "abcd,e", {"abcd", "e"}},
    };
    for (const auto& c : cases) {
        // The arguments after the bytes are the largest number of entries and the largest number
        // of characters in each.
        EXPECT_EQ(visible(read_entries(c.bytes, 255, 4)), visible(c.entries)) << "case: " << c.name;
    }
}

TEST(EntryReaderTest, ReadingStopsAfterTheMaximumNumberOfEntries) {
    std::string bytes;
    // 300 entries are 45 more than the reader may return. Numbering them shows that the first 255
    // are kept, not just that the count is right.
    for (int i = 1; i <= 300; ++i) {
        // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on "e" + std::string.
        bytes += 'e';
        bytes += std::to_string(i);
        bytes += ',';
    }
    const auto entries = read_entries(bytes);
    ASSERT_EQ(entries.size(), 255U);
    EXPECT_EQ(entries.front(), "e1");
    EXPECT_EQ(entries.back(), "e255");
}

// A file of endless bytes, like a device, that counts how much was read.
class EndlessFile : public console::InputFile {
  public:
    explicit EndlessFile(unsigned char byte) : byte_(byte) {}
    // Never returns nullopt, so a read from this file ends only through a full list or the byte
    // limit. If both failed, the test would hang rather than report a failure.
    std::optional<unsigned char> read_char() override {
        ++reads;
        return byte_;
    }
    std::size_t reads = 0;

  private:
    unsigned char byte_;
};

// Owns its bytes, so a test may pass a temporary string. Once the end is reached, further calls go
// on returning nullopt, since the position stops at the size.
class StringFile : public console::InputFile {
  public:
    explicit StringFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::optional<unsigned char> read_char() override {
        // Counted before the check for the end, so the call that finds no more bytes is counted
        // too.
        ++reads;
        if (pos_ == bytes_.size()) {
            return std::nullopt;
        }
        return static_cast<unsigned char>(bytes_[pos_++]);
    }
    std::size_t reads = 0;

  private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

TEST(ReadMessagesTest, FillsTheListFromIndexOne) {
    StringFile file("one,two\r\n0\r\nafter");
    MessageList list;
    read_messages(file, list);
    // The wrap mark is stored at index 3 like other text and reading goes on past it. Going back
    // to the start is a matter of showing the messages, not of loading them.
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.at(0), "") << "index 0 is never filled";
    EXPECT_EQ(list.at(1), "one");
    EXPECT_EQ(list.at(2), "two");
    EXPECT_EQ(list.at(3), "0");
    EXPECT_EQ(list.at(4), "after");
    EXPECT_EQ(list.at(5), "") << "entries not filled hold the empty text";
    EXPECT_EQ(list.at(MessageList::last_index), "");
}

TEST(ReadMessagesTest, StopsReadingOnceTheListIsFull) {
    EndlessFile commas(',');
    MessageList list;
    read_messages(commas, list);
    EXPECT_TRUE(list.full());
    EXPECT_EQ(list.count(), 255);
    // Each comma completes an empty entry on its own, so 255 entries need exactly 255 reads.
    EXPECT_EQ(commas.reads, 255U) << "not one byte more than the 255th entry needs";
}

TEST(ReadMessagesTest, StopsAtTheByteLimitAsAtTheEndOfTheFile) {
    EndlessFile letters('x');
    MessageList list;
    // Allows 100 bytes in all and 10 characters in an entry. All 100 x belong to one entry that
    // nothing ends, so the byte limit has to close it, with its first 10 characters kept.
    read_messages(letters, list, 100, 10);
    EXPECT_EQ(letters.reads, 100U);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(1), std::string(10, 'x'));

    // The default limit ends an endless file of line feeds, which never completes an entry.
    EndlessFile line_feeds('\n');
    MessageList empty;
    read_messages(line_feeds, empty);
    EXPECT_EQ(line_feeds.reads, max_file_bytes);
    // Line feeds outside quotes are skipped, so after max_file_bytes of them the reader stands
    // where it would for an empty file and gives the same single empty entry.
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(empty.at(1), "");
}

// Only a file without a byte but NULs holds no entry; its one empty entry stands for nothing.
TEST(ReadMessagesTest, TellsWhetherTheFileHeldAnEntry) {
    // What decides is whether a byte other than NUL was read, not whether an entry has text: " "
    // counts as held although its entry is empty after the blank is dropped.
    const struct {
        std::string bytes;
        bool held;
    } cases[] = {{"", false}, {"\0\0"s, false}, {"\r\n", true}, {",", true}, {" ", true}};
    for (const auto& c : cases) {
        StringFile file(c.bytes);
        MessageList list;
        EXPECT_EQ(read_messages(file, list), c.held) << "bytes \"" << visible(c.bytes) << "\"";
        EXPECT_GE(list.count(), 1) << "one entry is read in any case";
    }
}

TEST(ReadMessagesTest, ByteLimitCountsNulBytes) {
    // The first five bytes are a, b, NUL, NUL and c, which leaves "abc". If NULs were not counted,
    // the limit would reach the comma and the entry would be "abcd".
    StringFile file("ab\0\0cd,ef"s);
    MessageList list;
    read_messages(file, list, 5);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(1), "abc");
}

// Random files over the bytes that matter to the reader.
std::string random_file(std::mt19937& rng) {
    // The sv suffix keeps the NUL at the end as one of the ten characters. The space stands there
    // twice, so it is drawn twice as often as each of the others.
    static constexpr std::string_view alphabet = "ab  \t\r\n,\"\0"sv;
    std::uniform_int_distribution<std::size_t> length(0, 40);
    // Both ends of this distribution can be drawn, hence size() - 1 for the last index. In the
    // same way, lengths run from 0 to 40, so empty files come up as well.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string bytes(length(rng), ' ');
    for (char& c : bytes) {
        c = alphabet[pick(rng)];
    }
    return bytes;
}

TEST(EntryReaderPropertyTest, NulBytesChangeNothing) {
    // A fixed seed repeats the same files on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 rng(20261222);
    for (int i = 0; i < 5000; ++i) {
        const std::string bytes = random_file(rng);
        std::string without_nul = bytes;
        std::erase(without_nul, '\0');
        ASSERT_EQ(visible(read_entries(bytes)), visible(read_entries(without_nul)))
            << "bytes \"" << visible(bytes) << "\"";
    }
}

TEST(EntryReaderPropertyTest, LimitedEntriesArePrefixesOfWholeOnes) {
    std::mt19937 rng(4);
    for (int i = 0; i < 5000; ++i) {
        const std::string bytes = random_file(rng);
        const auto whole = read_entries(bytes);
        // A file of at most 40 bytes cannot reach 255 entries, so only the limit of 3 characters
        // can make the two results differ.
        const auto limited = read_entries(bytes, 255, 3);
        ASSERT_EQ(limited.size(), whole.size()) << "bytes \"" << visible(bytes) << "\"";
        for (std::size_t e = 0; e < whole.size(); ++e) {
            // substr() returns the whole text when it is shorter than 3, so short entries must
            // come out unchanged.
            ASSERT_EQ(visible(limited[e]), visible(whole[e].substr(0, 3)))
                << "entry " << e << " of \"" << visible(bytes) << "\"";
        }
    }
}

} // namespace
} // namespace ticker
