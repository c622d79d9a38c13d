// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The message line on the headless console: what each advance shows in row 23, in which colours,
// how the index wraps, and that nothing outside row 23 is ever disturbed.

#include "console/headless_console.hpp"
#include "support/temp_dir.hpp"
#include "ticker/ticker.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ticker {
namespace {

using namespace std::literals;
using console::Cell;

// GoogleTest builds a new fixture for each test, so folder, console and message index start
// afresh. A test loads a file, advances, and compares line() with shown() and outside_line() with
// a copy taken before.
class TickerTest : public ::testing::Test {
  protected:
    TickerTest() {
        con.set_mode_graphics();
        // Text around the message line, to show that showing a message leaves it alone.
        for (const int row : {1, 22, 23, 24, 25, 29, 30}) {
            con.set_color(console::color::white);
            con.locate(Cell{row, 1});
            // The text in row 23 takes 17 columns and so ends before column 23, where the message
            // begins. No line ends are printed, since the next locate() sets the cursor anyway.
            con.print_text(row == 23 ? "row 23 left part:"s : "row " + std::to_string(row), false);
        }
        // Lies right below the message columns, so an overrun from row 23 into row 24, or a
        // scroll, changes outside_line().
        con.locate(Cell{24, 60});
        con.print_text("below the line", false);
        // Neither of the message line's colours, so a yellow seen after an advance must have been
        // set by that advance.
        con.set_color(console::color::light_grey);
    }

    // Goes through a real file, so opening it and finding its end are tested along with the
    // splitting. The name is the same on each call, and a second load() in a test replaces the
    // first file.
    void load(std::string_view bytes) { ticker.load_messages(con, dir.write("kesmit", bytes)); }

    // Columns first_col to 80 of a row, one character per cell.
    [[nodiscard]] std::string row_text(int row, int first_col = 1) const {
        std::string text;
        for (int col = first_col; col <= console::text_cols; ++col) {
            // Cells that nothing was printed to have to read as spaces, since shown() fills up the
            // rest of the row with spaces.
            text += static_cast<char>(con.screen().cell(Cell{row, col}).code);
        }
        return text;
    }

    // What row 23 holds from column 23 on: the message line.
    [[nodiscard]] std::string line() const { return row_text(23, message_cell.col); }

    // Every row but 23, and row 23 left of the message line.
    [[nodiscard]] std::string outside_line() const {
        std::string text;
        for (int row = 1; row <= con.screen().rows(); ++row) {
            // Cuts row 23 after column 22, one before the message begins, so the message itself
            // may change without changing this text.
            text += row == 23 ? row_text(23).substr(0, message_cell.col - 1) : row_text(row);
            text += '\n';
        }
        return text;
    }

    // The line as a message of text padded to 50 columns leaves it, over an empty row.
    [[nodiscard]] static std::string shown(std::string_view text) {
        std::string padded(text);
        // "Hello" grows to 50 characters here and to 58 below. The eight after column 72 are
        // spaces only if nothing longer was shown before: a message of 50 columns does not reach
        // them.
        padded.resize(std::max(padded.size(), message_width), ' ');
        padded.resize(message_line_cols, ' ');
        return padded;
    }

    // Advances count times and gives what each advance left on the line.
    std::vector<std::string> advance(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            // The line is read after each single advance, because the next one prints over it.
            ticker.advance_ticker(con);
            lines.push_back(line());
        }
        return lines;
    }

    test_support::TempDir dir;
    console::HeadlessConsole con;
    // Within the fixture and its tests this name means the object, not the namespace around them.
    Ticker ticker;
};

TEST_F(TickerTest, TwoLinesThenWrapMarkCycle) {
    load("First line\r\nSecond line\r\n0\r\nnever shown\r\n");
    EXPECT_FALSE(ticker.using_builtin());
    // Entry 3 is the mark, so the third and the fifth advance show entry 1 again and "never shown"
    // at index 4 is not reached.
    EXPECT_EQ(advance(5), (std::vector<std::string>{shown("First line"), shown("Second line"),
                                                    shown("First line"), shown("Second line"),
                                                    shown("First line")}));
    // The index names the entry to show next: the fifth advance showed entry 1, so it stands at 2.
    EXPECT_EQ(ticker.index(), 2);
    // "First line" has 10 characters, so 40 spaces bring it to the 50 columns. An advance writes
    // the padded text back into the list.
    EXPECT_EQ(ticker.messages().at(1), "First line" + std::string(40, ' '))
        << "the padding stays in the table";
    EXPECT_EQ(ticker.messages().at(3), "0") << "the wrap mark itself is never shown or padded";
}

TEST_F(TickerTest, CommaSeparatedAndQuotedEntriesShowOneAfterTheOther) {
    // Six entries are read: Alpha, Beta, the quoted one with its comma, Delta, an empty one and
    // the mark. Five are shown, and the sixth advance starts again with Alpha.
    load("Alpha,Beta\r\n\"Gamma, with a comma\",Delta,\r\n0");
    EXPECT_EQ(advance(6),
              (std::vector<std::string>{shown("Alpha"), shown("Beta"), shown("Gamma, with a comma"),
                                        shown("Delta"), shown(""), shown("Alpha")}))
        << "the comma at the end of the second line gives an empty message";
}

TEST_F(TickerTest, MessageShowsInRow23FromColumn23InLightMagentaThenYellow) {
    load("Hello\r\n0\r\n");
    const std::string before = outside_line();
    ticker.advance_ticker(con);
    EXPECT_EQ(line(), shown("Hello"));
    // Looks only at the five letters of "Hello"; the colour of the padding is left open.
    for (int col = message_cell.col; col < message_cell.col + 5; ++col) {
        EXPECT_EQ(con.screen().cell(Cell{23, col}).color, console::color::light_magenta)
            << "column " << col;
    }
    EXPECT_EQ(con.screen().color(), console::color::yellow) << "colour after the message";
    EXPECT_EQ(outside_line(), before);
    EXPECT_EQ(con.screen().cursor(), (Cell{24, 1})) << "the line end moves to row 24, column 1";
}

TEST_F(TickerTest, PaddingWipesAnEarlierMessage) {
    // The first message fills all 50 columns, so a single # left over would show that the empty
    // entry after it was not padded to the full width.
    load(std::string(50, '#') + "\r\n\r\n   short\r\n0");
    EXPECT_EQ(advance(3),
              (std::vector<std::string>{shown(std::string(50, '#')), shown(""), shown("short")}))
        << "an empty line shows as 50 spaces and leading blanks are dropped";
}

TEST_F(TickerTest, WrapMarkAsFirstEntryIsShownAndWrapsOnlyAtALaterMark) {
    load("0\r\nA\r\nB\r\n0\r\nC\r\n");
    // The mark at index 1 is shown as a message, while the one at index 4 sends the index back to
    // 1. That gives the cycle 0, A, B.
    EXPECT_EQ(advance(7), (std::vector<std::string>{shown("0"), shown("A"), shown("B"), shown("0"),
                                                    shown("A"), shown("B"), shown("0")}));
    // Once shown, the first entry is stored as "0" and 49 spaces. It then no longer equals the
    // bare mark.
    std::string padded_mark(50, ' ');
    padded_mark.front() = '0';
    EXPECT_EQ(ticker.messages().at(1), padded_mark);
    EXPECT_EQ(ticker.messages().at(5), "C") << "C, after the later mark, is never shown";
}

TEST_F(TickerTest, WithoutWrapMarkTheIndexRunsOnAndStartsAgainAfter255) {
    load("A,B");
    // The position in this vector is one less than the message index: lines[0] shows entry 1 and
    // lines[254] shows entry 255.
    auto lines = advance(MessageList::last_index);
    EXPECT_EQ(lines[0], shown("A"));
    EXPECT_EQ(lines[1], shown("B"));
    EXPECT_EQ(lines[2], shown("")) << "entries never filled show as 50 spaces";
    EXPECT_EQ(lines[254], shown(""));
    EXPECT_EQ(ticker.index(), 1) << "after index 255 the index starts again at 1";
    EXPECT_EQ(advance(1)[0], shown("A"));
    EXPECT_EQ(ticker.messages().at(0), "") << "index 0 is never shown";
}

TEST_F(TickerTest, ResetIndexGoesBackToTheFirstEntry) {
    load("A,B,C\r\n0");
    advance(2);
    // Two advances have moved the index to 3, so without the reset the next one would show C.
    ticker.reset_index();
    EXPECT_EQ(advance(1)[0], shown("A"));
}

TEST_F(TickerTest, EntriesUpTo58CharactersShowWhole) {
    const std::string before = outside_line();
    // Runs from 51, the first length that gets no padding, to 58, which fills the row up to column
    // 80. The lengths only grow, so each message covers the one before it and shown() stays right
    // without clearing the row.
    for (std::size_t length = message_width + 1; length <= message_line_cols; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            // The letters change from column to column, so a lost or shifted character shows up in
            // the comparison.
            text += static_cast<char>('a' + i % 26);
        }
        load(text + "\r\n0\r\n");
        // Makes each round show entry 1, wherever the advance of the round before left the index.
        ticker.reset_index();
        ticker.advance_ticker(con);
        EXPECT_EQ(line(), shown(text)) << "length " << length;
        EXPECT_EQ(outside_line(), before) << "length " << length;
        // At length 58 the last character lands in column 80. The line end must still lead to row
        // 24 and not skip on to row 25.
        EXPECT_EQ(con.screen().cursor(), (Cell{24, 1})) << "length " << length;
    }
}

TEST_F(TickerTest, LongEntryIsCutToTheRowAndRowsBelowStayPut) {
    std::string text;
    // 400 characters from column 23 on would run over several rows if they were printed uncut.
    for (int i = 0; i < 400; ++i) {
        text += static_cast<char>('A' + i % 26);
    }
    load(text + "\r\nnext\r\n0");
    const std::string before = outside_line();
    ticker.advance_ticker(con);
    EXPECT_EQ(line(), text.substr(0, message_line_cols));
    EXPECT_EQ(outside_line(), before) << "no scrolling, row 24 untouched";
    EXPECT_EQ(ticker.messages().at(1), text) << "the table keeps the whole entry";
    ticker.advance_ticker(con);
    // Columns 73 to 80 keep characters 50 to 57 of the long entry, here YZABCDEF, because "next"
    // is padded only to column 72.
    EXPECT_EQ(line(), shown("next").substr(0, 50) + text.substr(50, 8))
        << "a 50-column message wipes columns 23 to 72 only";
}

// In the entry, code 30 is written in octal because an octal escape ends after three digits. As a
// hexadecimal escape it would take in the e that follows, which is a hexadecimal digit too.
TEST_F(TickerTest, ControlCodesInAnEntryShowAsSpaces) {
    // Quoted, so that it keeps its line ends; 12 would clear the screen, 11 and 30 (octal 036)
    // move the cursor; the tab, in column 33, still reaches the tab stop at column 41.
    const std::string entry = "a\r\nb\fc\vd\036e\tf";
    load("\"" + entry + "\"\r\n0");
    const std::string before = outside_line();
    ticker.advance_ticker(con);
    // The ten characters from a to e fill columns 23 to 32, each line end or cursor code as one
    // space. The tab then becomes eight spaces, which puts f in column 41.
    EXPECT_EQ(line(), shown("a  b c d e        f"));
    EXPECT_EQ(outside_line(), before);
    // The stored entry is padded after its first advance, so only its first part is compared.
    EXPECT_EQ(ticker.messages().at(1).substr(0, entry.size()), entry)
        << "the table keeps the codes";
}

TEST(MessageLineTextTest, CutsTo58ColumnsAndBlanksControls) {
    struct Case {
        std::string_view name;
        std::string entry;
        std::string text;
    };
    // Tab stops lie at columns 25, 33, 41 and so on, and the text begins in column 23. So "\tx"
    // gets two spaces, "ab\tc" gets eight from column 25 to 32, and after 56 characters the tab
    // fills the last two columns and the y is cut.
    const std::vector<Case> cases{
        {"short entry unchanged", "abc", "abc"},
        {"58 kept", std::string(58, 'x'), std::string(58, 'x')},
        {"59 cut", std::string(58, 'x') + "y", std::string(58, 'x')},
        {"cursor and clearing codes", "\n\v\f\r\x1C\x1D\x1E\x1F", "        "},
        {"tab to the stop at column 25", "\tx", "  x"},
        {"tab from a stop to the next", "ab\tc", "ab        c"},
        {"tab counted before the cut", std::string(56, 'x') + "\ty", std::string(56, 'x') + "  "},
        {"beep, Ctrl-Z and graphics kept", "\x07\x1A\x01\xB0\xFF", "\x07\x1A\x01\xB0\xFF"},
        {"NUL and other low codes kept", "\0\x08\x0E\x1B"s, "\0\x08\x0E\x1B"s},
    };
    for (const auto& c : cases) {
        // "abc" comes back as it is, so this function only cuts and replaces; the padding to 50
        // columns is not its work.
        EXPECT_EQ(message_line_text(c.entry), c.text) << "case: " << c.name;
    }
}

// Ways for the message file to hold no message.
TEST_F(TickerTest, BuiltinMessagesWhenTheFileHoldsNoMessage) {
    struct Case {
        std::string_view name;
        // A function rather than a name, so that each file, folder or link is made only when the
        // loop gets to its case.
        std::function<std::string()> make; // returns the name to load
    };
    const std::vector<Case> cases{
        {"missing", [&] { return (dir.path() / "absent").string(); }},
        {"folder",
         [&] {
             std::filesystem::create_directory(dir.path() / "folder");
             return (dir.path() / "folder").string();
         }},
        {"FIFO",
         [&] {
             const auto fifo = dir.path() / "fifo";
             // EXPECT, because a GoogleTest ASSERT returns without a value, which does not compile
             // in a lambda that returns a string.
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return fifo.string();
         }},
        {"link to a device",
         [&] {
             const auto link = dir.path() / "zero";
             // The link leads to a character device that gives NUL bytes without end, so the kind
             // of file has to be judged by where the link leads.
             std::filesystem::create_symlink("/dev/zero", link);
             return link.string();
         }},
        {"empty file", [&] { return dir.write("empty", ""); }},
        {"NUL bytes only", [&] { return dir.write("nuls", "\0\0\0"s); }},
        {"Ctrl-Z first",
         [&] {
             return dir.write("eof", "\x1A"
                                     "text after the end");
         }},
    };
    const auto& builtin = builtin_messages();
    for (const auto& c : cases) {
        // A new object for each case, so that using_builtin() cannot be left over from the case
        // before.
        Ticker fresh;
        fresh.load_messages(con, c.make());
        EXPECT_TRUE(fresh.using_builtin()) << "case: " << c.name;
        ASSERT_EQ(fresh.messages().count(), static_cast<int>(builtin.size())) << "case: " << c.name;
        // advance() works on the fixture's ticker, so the loaded one is copied there, together
        // with its index at the start.
        ticker = fresh;
        EXPECT_EQ(advance(1)[0], shown(builtin.front())) << "case: " << c.name;
    }
}

// Empty entries are what the file says: blank lines, each wiping the message before it.
TEST_F(TickerTest, AFileOfEmptyEntriesShowsBlankLines) {
    struct Case {
        std::string_view name;
        std::string bytes;
        int entries;
    };
    // In " , ,\r\n" the two commas and the CR each end an entry whose blanks are dropped, which
    // makes three. In " \t\n \r\n" the first LF is skipped and only the CR ends an entry. The
    // blank before the Ctrl-Z is a byte of the file, so that file is not taken for an empty one.
    const std::vector<Case> cases{
        {"empty lines", "\r\n\r\n", 2},
        {"a line of commas", " , ,\r\n", 3},
        {"blanks and line feeds only", " \t\n \r\n", 1},
        {"a blank before a Ctrl-Z",
         " \x1A"
         "text after the end",
         1},
    };
    for (const auto& c : cases) {
        Ticker fresh;
        fresh.load_messages(con, dir.write("kesmit", c.bytes));
        // Empty entries alone do not bring in the built-in messages; those are for files that hold
        // no byte but NULs before their end.
        EXPECT_FALSE(fresh.using_builtin()) << "case: " << c.name;
        EXPECT_EQ(fresh.messages().count(), c.entries) << "case: " << c.name;
        ticker = fresh;
        // Over a message left by the case before.
        con.locate(message_cell);
        // Without text on the line, an advance that printed nothing would pass as a blank message.
        con.print_text("an earlier message", false);
        EXPECT_EQ(advance(1)[0], shown("")) << "case: " << c.name;
    }
}

TEST_F(TickerTest, BuiltinMessagesCycleAndWipeEachOther) {
    ticker.load_messages(con, (dir.path() / "absent").string());
    const auto& builtin = builtin_messages();
    ASSERT_GE(builtin.size(), 2U);
    EXPECT_EQ(builtin.back(), wrap_mark);
    const std::string before = outside_line();
    // The list includes its wrap mark, so this is one advance more than there are messages, and
    // the last one must show the first message again.
    const auto lines = advance(static_cast<int>(builtin.size()));
    // Leaves out the mark at the end. Written as i + 1, the bound does not wrap round on an
    // unsigned size of 0.
    for (std::size_t i = 0; i + 1 < builtin.size(); ++i) {
        EXPECT_NE(builtin[i], wrap_mark) << "message " << i << " would end the cycle early";
        // The next message wipes only 50 columns, so characters beyond that would stay on the
        // screen.
        EXPECT_LE(builtin[i].size(), message_width) << "message " << i << " leaves a remnant";
        EXPECT_EQ(lines[i], shown(builtin[i])) << "message " << i;
    }
    EXPECT_EQ(lines.back(), shown(builtin.front())) << "after the last message comes the first";
    EXPECT_EQ(outside_line(), before);
}

TEST_F(TickerTest, FileReadingEndsAtCtrlZ) {
    load("one,two\x1A"
         "three\r\n");
    // Ctrl-Z ends "two" just as the end of the file would. read_entries() by itself keeps that
    // byte as text, so this end comes from how the message file is opened and read.
    EXPECT_EQ(ticker.messages().count(), 2);
    EXPECT_EQ(ticker.messages().at(2), "two");
}

TEST_F(TickerTest, FileWithMoreThan255EntriesKeepsTheFirst255) {
    std::string bytes;
    for (int i = 1; i <= 400; ++i) {
        bytes += "entry " + std::to_string(i) + "\r\n";
    }
    load(bytes);
    EXPECT_EQ(ticker.messages().count(), MessageList::last_index);
    // Entries are numbered from 1, as the list is, so index 255 has to hold "entry 255" and the
    // 145 after it are dropped.
    EXPECT_EQ(ticker.messages().at(MessageList::last_index), "entry 255");
}

TEST_F(TickerTest, ReloadingReplacesTheList) {
    load("a,b,c,d");
    load("x");
    EXPECT_EQ(ticker.messages().count(), 1);
    // The "b" of the first file must be gone from the list itself; a smaller count alone would not
    // show that.
    EXPECT_EQ(ticker.messages().at(2), "");
}

TEST_F(TickerTest, LooksUpKesmitInTheCurrentDirectoryByDefault) {
    dir.write("kesmit", "from the current directory\r\n0\r\n");
    // The current folder belongs to the whole process, so it is put back before the checks, and
    // the tests that follow do not start in this test's folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ticker.load_messages(con);
    std::filesystem::current_path(previous);
    EXPECT_FALSE(ticker.using_builtin());
    EXPECT_EQ(ticker.messages().at(1), "from the current directory");
}

// The message file that ships with the program reads as its author meant.
TEST_F(TickerTest, ShippedMessageFileReadsAsMessages) {
    ticker.load_messages(con, PARVONITE_SHIPPED_MESSAGES);
    ASSERT_FALSE(ticker.using_builtin());
    const auto& list = ticker.messages();
    const int count = list.count();
    // The reader skips a lone LF, so a file saved with LF line ends would join its lines up to the
    // next comma and give far fewer entries.
    ASSERT_GE(count, 10) << "the file reads as a few long entries: check its line ends";
    EXPECT_EQ(list.at(count), wrap_mark) << "the file ends in the wrap mark";
    bool example = false;
    // Stops before count, since the entry there is the wrap mark that has just been checked.
    for (int i = 1; i < count; ++i) {
        EXPECT_NE(list.at(i), wrap_mark) << "entry " << i << " would end the cycle early";
        EXPECT_FALSE(list.at(i).empty()) << "entry " << i;
        EXPECT_LE(list.at(i).size(), message_width) << "entry " << i << ": " << list.at(i);
        // Stays true once one entry has held the text; a text split over two entries would not be
        // found.
        example = example || list.at(i).find("82BC614E") != std::string::npos;
    }
    EXPECT_TRUE(example) << "the worked example is there";
}

// An environment of the variables given; the others unset.
Environment environment(std::map<std::string, std::string> vars) {
    // The returned function owns the map, and the pointers it gives point into that map. They stay
    // valid as long as this function object lives.
    return [vars = std::move(vars)](const char* name) -> const char* {
        const auto found = vars.find(name);
        // As with getenv, a variable that is not set gives nullptr and one set to nothing gives an
        // empty string, so the cases below can test the two apart.
        return found == vars.end() ? nullptr : found->second.c_str();
    };
}

TEST(MessageFilePlaces, CurrentFolderThenConfigurationThenDataFolders) {
    // A relative or empty XDG_CONFIG_HOME falls back to .config under HOME, while without HOME the
    // place is left out. From "/b/:/a::" come /b and /a in that order: the slash at the end is
    // dropped and the empty items give no place.
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> places;
    } cases[] = {
        {"defaults",
         {{"HOME", "/home/u"}},
         {"./kesmit", "/home/u/.config/parvonite/kesmit", "/usr/local/share/parvonite/kesmit",
          "/usr/share/parvonite/kesmit"}},
        {"empty variables count as unset",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_DIRS", ""}},
         {"./kesmit", "/home/u/.config/parvonite/kesmit", "/usr/local/share/parvonite/kesmit",
          "/usr/share/parvonite/kesmit"}},
        {"both set, data folders in their order, a trailing slash and empty items",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_DIRS", "/b/:/a::"}},
         {"./kesmit", "/cfg/parvonite/kesmit", "/b/parvonite/kesmit", "/a/parvonite/kesmit"}},
        {"relative folders are passed over",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_DIRS", "data:/d"}},
         {"./kesmit", "/home/u/.config/parvonite/kesmit", "/d/parvonite/kesmit"}},
        {"no home folder", {{"XDG_DATA_DIRS", "/d"}}, {"./kesmit", "/d/parvonite/kesmit"}},
        {"no home folder, yet a configuration folder",
         {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_DIRS", "/d"}},
         {"./kesmit", "/cfg/parvonite/kesmit", "/d/parvonite/kesmit"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_file_places(environment(c.env)), c.places) << c.what;
    }
}

// The first place that opens as a regular file is the message file, whatever it holds; a
// folder, FIFO or missing file there passes on to the next place.
TEST(MessageFilePlaces, TheFirstRegularFileIsRead) {
    const test_support::TempDir dir;
    // Puts a kesmit under folder/parvonite. The words "folder" and "fifo" choose the kind to make;
    // other text becomes the content of a regular file.
    const auto make = [&](const std::string& folder, const char* what) {
        const auto at = dir.path() / folder / "parvonite";
        std::filesystem::create_directories(at);
        const auto file = at / "kesmit";
        if (std::string_view(what) == "folder") {
            std::filesystem::create_directory(file);
        } else if (std::string_view(what) == "fifo") {
            // Returns only from the lambda when it fails; the test itself would go on.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            dir.write(folder + "/parvonite/kesmit", what);
        }
    };
    // Holds no kesmit at first, so "./kesmit" is missing and the search has to move on to the
    // other places.
    const std::filesystem::path cwd = dir.path() / "cwd";
    std::filesystem::create_directories(cwd);
    make("config", "fifo");
    make("data1", "folder");
    make("data2", "from data2\r\n0\r\n");
    make("data3", "from data3\r\n0\r\n");
    // XDG_CONFIG_HOME is set, so the home folder, which is not created, adds no place to the list.
    const Environment env =
        environment({{"HOME", (dir.path() / "home").string()},
                     {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                     {"XDG_DATA_DIRS", (dir / "data1").string() + ":" + (dir / "data2").string() +
                                           ":" + (dir / "data3").string()}});
    const auto previous = std::filesystem::current_path();
    // The first place is the relative "./kesmit", so which file it means depends on this folder at
    // the time of loading.
    std::filesystem::current_path(cwd);
    console::HeadlessConsole con;
    Ticker ticker;
    ticker.load_messages(con, message_file_places(env));
    // The search passes the missing file, the FIFO in config and the folder in data1. It ends at
    // data2, so data3, a readable file as well, is not used.
    EXPECT_EQ(ticker.messages().at(1), "from data2") << "a FIFO and a folder are passed over";

    // The FIFO has to go first: opening it for writing would wait for a reader that never comes.
    std::filesystem::remove(dir.path() / "config" / "parvonite" / "kesmit");
    dir.write("config/parvonite/kesmit", "from config\r\n0\r\n");
    ticker.load_messages(con, message_file_places(env));
    EXPECT_EQ(ticker.messages().at(1), "from config");

    dir.write("cwd/kesmit", "");
    ticker.load_messages(con, message_file_places(env));
    // The empty file ends the search although config still holds a message file. The text shown
    // then comes from the built-in list, while source() names the file that was found.
    EXPECT_EQ(ticker.source(), "./kesmit");
    EXPECT_TRUE(ticker.using_builtin()) << "an empty file found first still counts as found";

    // Leaves the temporary folder before it goes out of scope at the end of the test.
    std::filesystem::current_path(previous);
    // With no place to look, nothing is found, and source() must not keep "./kesmit" from the load
    // before.
    ticker.load_messages(con, std::vector<std::string>{});
    EXPECT_TRUE(ticker.using_builtin());
    EXPECT_EQ(ticker.source(), "");
}

} // namespace
} // namespace ticker
