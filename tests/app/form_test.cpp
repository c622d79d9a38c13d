// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/form_driver.hpp"
#include "app/recording_console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace app::testing {
namespace {

using console::color::green;
using console::color::red;
using console::color::white;

constexpr char enter = '\r';
constexpr unsigned char marker = 1;

std::string tacs_text(const FormDriver& form) {
    return form.row_text(tacs_row);
}
std::string hex_text(const FormDriver& form) {
    return form.row_text(hex_row);
}
std::string amps_text(const FormDriver& form) {
    return form.row_text(amps_row);
}

std::string row_value(const FormDriver& form, int row) {
    return form.row_text(row).substr(first_value_col - 1);
}

TEST(FormTest, OneEntryOnTheAmpsRowStepByStep) {
    FormDriver form;
    form.type("\r");
    EXPECT_EQ(form.state().row, amps_row);
    EXPECT_EQ(form.cell(amps_row, 37), (console::CellContent{marker, green}));

    form.type("130");
    // The separator comes by itself after the third digit.
    EXPECT_EQ(amps_text(form), "                           AMPS ESN:130/00000000");
    EXPECT_EQ(form.cell(amps_row, 40), (console::CellContent{'/', green}));
    EXPECT_EQ(form.state().col, 41);
    EXPECT_EQ(form.state().buffer, "130");

    form.type("12345678");
    EXPECT_EQ(tacs_text(form), "                           TACS ESN:14/05/06/33468");
    EXPECT_EQ(hex_text(form), "                            HEX ESN:82BC614E");
    EXPECT_EQ(amps_text(form), "                           AMPS ESN:130/12345678");
    for (int col = 37; col <= 48; ++col) {
        EXPECT_EQ(form.cell(amps_row, col).color, white) << "column " << col;
    }
    EXPECT_EQ(form.state().row, amps_row);
    EXPECT_EQ(form.state().col, 37);
    EXPECT_TRUE(form.state().buffer.empty());

    // Enter, then the digits 1 3 0 1 2 3 4 5 6 7 8, then the completion tones.
    const std::vector<int> expected{1750, 175, 525,  1750, 175,  350,  525,
                                    700,  875, 1050, 1225, 1400, 1000, 2000};
    EXPECT_EQ(form.tone_freqs(), expected);
    const auto& tones = form.console().tones();
    ASSERT_EQ(tones.size(), expected.size());
    EXPECT_EQ(tones[0].length, console::tone_duration(0.5));
    EXPECT_EQ(tones[12].length, console::tone_duration(2));
    EXPECT_EQ(tones[13].length, console::tone_duration(3));
    EXPECT_EQ(tones[13].start, tones[12].end()) << "the 2000 Hz tone follows the 1000 Hz one";
}

struct EntryCase {
    const char* name;
    std::string keys;
    std::string tacs, hex, amps;
    int hex_color;
    std::vector<int> result_tones;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class CompleteEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(CompleteEntryTest, ShowsAllThreeRows) {
    const EntryCase& c = GetParam();
    FormDriver form;
    const int row_before = [&] {
        form.type(c.keys.substr(0, c.keys.size() - 1));
        return form.state().row;
    }();
    const std::size_t tones_before = form.console().tones().size();
    form.type(c.keys.substr(c.keys.size() - 1));

    EXPECT_EQ(row_value(form, tacs_row), c.tacs);
    EXPECT_EQ(row_value(form, hex_row), c.hex);
    EXPECT_EQ(row_value(form, amps_row), c.amps);
    EXPECT_EQ(form.cell(hex_row, 37).color, c.hex_color);
    EXPECT_EQ(form.cell(hex_row, 44).color, c.hex_color);
    EXPECT_EQ(form.cell(tacs_row, 37).color, white);

    std::vector<int> freqs = form.tone_freqs();
    freqs.erase(freqs.begin(), freqs.begin() + static_cast<std::ptrdiff_t>(tones_before) + 1);
    EXPECT_EQ(freqs, c.result_tones);
    EXPECT_EQ(form.state().row, row_before) << "the completed row stays current";
    EXPECT_EQ(form.state().col, 37);
    EXPECT_TRUE(form.state().buffer.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CompleteEntryTest,
    ::testing::Values(
        EntryCase{
            "hex", "82BC614E", "14/05/06/33468", "82BC614E", "130/12345678", white, {1000, 2000}},
        EntryCase{"tacs",
                  "+14050633468",
                  "14/05/06/33468",
                  "82BC614E",
                  "130/12345678",
                  white,
                  {1000, 2000}},
        EntryCase{"amps_all_f",
                  "\r25516777215",
                  "63/63/15/65535",
                  "FFFFFFFF",
                  "255/16777215",
                  white,
                  {1000, 2000}},
        EntryCase{"amps_manufacturer_too_large",
                  "\r25600000000",
                  "00/00/00/04096",
                  "BAD ESN!",
                  "016/00000000",
                  red,
                  {100, 1000, 2000}},
        EntryCase{"tacs_u_too_large",
                  "+00001665535",
                  "00/00/01/65535",
                  "BAD ESN!",
                  "255/16715776",
                  red,
                  {100, 1000, 2000}},
        EntryCase{"tacs_x_carries_into_w",
                  "+64000000000",
                  "00/01/00/00000",
                  "00000040",
                  "000/00000064",
                  white,
                  {1000, 2000}},
        EntryCase{"amps_exponent",
                  "\r1E212345678",
                  "14/05/06/25788",
                  "64BC614E",
                  "100/12345678",
                  white,
                  {1000, 2000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormTest, BadEsnToneComesFirstAndTheRowsFollowIt) {
    FormDriver form;
    form.type("\r25600000000");
    const auto& tones = form.console().tones();
    ASSERT_GE(tones.size(), 3u);
    const auto& low = tones[tones.size() - 3];
    EXPECT_EQ(low.freq_hz, 100);
    EXPECT_EQ(low.length, console::tone_duration(5));
    EXPECT_EQ(tones[tones.size() - 2].start, low.end());
    // Queuing the 2000 Hz tone waits until the low tone is in its last period.
    EXPECT_GE(form.console().fake_clock().now(), low.end() - console::timer_period);
}

struct MoveCase {
    std::string keys;
    int row;
};

TEST(FormTest, PlusMovesUpAndEnterDownWrappingAround) {
    const std::vector<MoveCase> cases{
        {"+", tacs_row},    {"++", amps_row},    {"+++", hex_row}, {"\r", amps_row},
        {"\r\r", tacs_row}, {"\r\r\r", hex_row}, {"\r+", hex_row},
    };
    for (const MoveCase& c : cases) {
        FormDriver form;
        form.type(c.keys);
        EXPECT_EQ(form.state().row, c.row) << "keys " << ::testing::PrintToString(c.keys);
        EXPECT_EQ(form.state().col, 37);
        EXPECT_EQ(form.cell(c.row, 37), (console::CellContent{marker, green}));
    }
}

TEST(FormTest, LeavingARowKeepsWhatWasTypedAndRestoresTheCurrentCell) {
    FormDriver form;
    form.type("82B\r");
    // The marker cell after the last digit got the template digit back.
    EXPECT_EQ(row_value(form, hex_row), "82B00000");
    EXPECT_EQ(form.cell(hex_row, 40), (console::CellContent{'0', white}));
    EXPECT_EQ(form.cell(hex_row, 37).color, green) << "typed digits keep their colour";
}

struct DeleteCase {
    const char* name;
    std::string keys;
    int row;
    std::string buffer;
    int col;
    std::string value; // the row's value columns, the marker shown as '@'
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTest, RowColumnAndBufferAgree) {
    const DeleteCase& c = GetParam();
    FormDriver form;
    const std::size_t tones_before = form.console().tones().size();
    form.type(c.keys);
    EXPECT_EQ(form.state().row, c.row);
    EXPECT_EQ(form.state().buffer, c.buffer);
    EXPECT_EQ(form.state().col, c.col);
    std::string value = row_value(form, c.row);
    for (char& ch : value) {
        if (ch == '?') {
            ch = '@';
        }
    }
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(form.cell(c.row, c.col), (console::CellContent{marker, green}));
    // What stays typed is shown again in white, separators included.
    for (int col = first_value_col; col < first_value_col + static_cast<int>(value.size()); ++col) {
        if (col != c.col) {
            EXPECT_EQ(form.cell(c.row, col).color, white) << "column " << col;
        }
    }
    // Each key sounds once, "-" included.
    EXPECT_EQ(form.console().tones().size() - tones_before, c.keys.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteTest,
    ::testing::Values(
        DeleteCase{"hex_last_digit", "82B-", hex_row, "82", 39, "82@00000"},
        DeleteCase{"hex_empty", "-", hex_row, "", 37, "@0000000"},
        DeleteCase{"hex_to_empty", "8--", hex_row, "", 37, "@0000000"},
        DeleteCase{"amps_before_separator", "\r13-", amps_row, "1", 38, "1@0/00000000"},
        DeleteCase{"amps_over_separator", "\r130-", amps_row, "13", 39, "13@/00000000"},
        DeleteCase{"amps_after_separator", "\r1301-", amps_row, "130", 41, "130/@0000000"},
        DeleteCase{"amps_empty", "\r-", amps_row, "", 37, "@00/00000000"},
        DeleteCase{"tacs_over_first_separator", "+14-", tacs_row, "1", 38, "1@/00/00/00000"},
        DeleteCase{"tacs_over_third_separator", "+140506-", tacs_row, "14050", 44,
                   "14/05/0@/00000"},
        DeleteCase{"tacs_in_last_field", "+1405063-", tacs_row, "140506", 46, "14/05/06/@0000"},
        DeleteCase{"tacs_twice_over_separator", "+1405--", tacs_row, "14", 40, "14/@0/00/00000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormTest, TypingOnAfterDeletingConvertsWhatIsShown) {
    FormDriver form;
    form.type("\r130-012345678");
    EXPECT_EQ(row_value(form, hex_row), "82BC614E");
    form.type("\r140507-633468");
    EXPECT_EQ(form.state().row, tacs_row);
    EXPECT_EQ(row_value(form, tacs_row), "14/05/06/33468");
    EXPECT_EQ(row_value(form, hex_row), "82BC614E");
}

TEST(FormTest, IgnoredKeysMakeNoToneAndChangeNothing) {
    FormDriver form;
    form.type("8");
    const std::string text_before = form.console().dump_text();
    const std::string colors_before = console::dump_colors(form.console().screen());
    const std::size_t tones_before = form.console().tones().size();
    const EntryState state_before = form.state();
    const std::vector<std::uint8_t> pixels_before(form.console().screen().pixels().begin(),
                                                  form.console().screen().pixels().end());

    form.type("GZgz /*=\t");
    form.type_shifted("GZ");
    form.press_extended(0x48); // arrow up
    form.press_extended(0x3B); // F1
    // Extended keys whose scan code is an accepted character: F7-F10 ("A"-"D"), Alt+X ("-"),
    // Alt+B ("0"). Only the first of the two codes says whether a key is accepted.
    for (const unsigned char scan_code : {0x41, 0x42, 0x43, 0x44, 0x2D, 0x30}) {
        form.press_extended(scan_code);
    }

    EXPECT_EQ(form.console().dump_text(), text_before);
    EXPECT_EQ(console::dump_colors(form.console().screen()), colors_before);
    EXPECT_TRUE(std::ranges::equal(form.console().screen().pixels(), pixels_before));
    EXPECT_EQ(form.console().tones().size(), tones_before);
    EXPECT_EQ(form.state().row, state_before.row);
    EXPECT_EQ(form.state().col, state_before.col);
    EXPECT_EQ(form.state().buffer, state_before.buffer);
}

// What was typed before "+" or Enter is no part of the next row's entry.
TEST(FormTest, LeavingARowEmptiesTheEntryBuffer) {
    const struct {
        const char* keys;
        int row;
    } cases[] = {{"82B\r13012345678", amps_row}, {"82B+14050633468", tacs_row}};
    for (const auto& c : cases) {
        FormDriver form;
        form.type(c.keys);
        EXPECT_EQ(form.state().row, c.row) << c.keys;
        EXPECT_EQ(row_value(form, hex_row), "82BC614E") << c.keys;
        EXPECT_EQ(row_value(form, amps_row), "130/12345678") << c.keys;
    }
}

TEST(FormTest, LettersPlusAndMinusSoundTheKeyToneOf1750Hz) {
    FormDriver form;
    form.type("ABCDEF+-");
    const auto& tones = form.console().tones();
    ASSERT_EQ(tones.size(), 8U);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].freq_hz, 1750) << "key " << i;
        EXPECT_EQ(tones[i].length, console::tone_duration(0.5)) << "key " << i;
    }
    using Milliseconds = std::chrono::duration<double, std::milli>;
    EXPECT_NEAR(Milliseconds(tones[0].length).count(), 27.5, 0.05);
}

TEST(FormTest, CapsLockIsOnSoLetterKeysTypeUpperCase) {
    FormDriver form;
    EXPECT_TRUE(form.console().caps_lock());
    form.type("82bc614e");
    EXPECT_EQ(row_value(form, hex_row), "82BC614E");
    EXPECT_EQ(row_value(form, amps_row), "130/12345678");
}

TEST(FormTest, LettersTypedWithShiftAreUpperCaseToo) {
    FormDriver form;
    form.type("82");
    form.type_shifted("bC");
    form.type("61");
    form.type_shifted("4e");
    EXPECT_EQ(row_value(form, hex_row), "82BC614E");
    EXPECT_EQ(row_value(form, amps_row), "130/12345678");
    EXPECT_EQ(form.tone_freqs().size(), 8U + 2U) << "a key tone each, and the result tones";
}

TEST(FormTest, FirstKeyAfterAResultRestoresColumn37WithTheTemplateDigit) {
    FormDriver form;
    form.type("82BC614E\r");
    EXPECT_EQ(row_value(form, hex_row), "02BC614E");
    EXPECT_EQ(form.cell(hex_row, 37), (console::CellContent{'0', white}));
    EXPECT_EQ(form.state().row, amps_row);
}

TEST(FormTest, EachResultIsCountedOnceAndSaidInWords) {
    FormDriver form;
    // Moving, deleting and the message line's steps are no results.
    form.type("82B-+\r");
    form.idle(polls_per_ticker_step);
    EXPECT_EQ(form.form().results_shown(), 0);
    EXPECT_EQ(form.form().last_result(), "");

    form.type("82BC614E");
    EXPECT_EQ(form.form().results_shown(), 1);
    EXPECT_EQ(form.form().last_result(), "TACS 14/05/06/33468, HEX 82BC614E, AMPS 130/12345678");
    form.type("\r25600000000");
    EXPECT_EQ(form.form().results_shown(), 2);
    EXPECT_EQ(form.form().last_result(), "BAD ESN!");
    // The same ESN again is a result of its own.
    form.type("\r\r82BC614E");
    EXPECT_EQ(form.form().results_shown(), 3);
    EXPECT_EQ(form.form().last_result(), "TACS 14/05/06/33468, HEX 82BC614E, AMPS 130/12345678");
}

TEST(FormTest, EscLeavesWithTheFarewellInTextMode) {
    FormDriver form;
    form.type("82B");
    const std::size_t tones_before = form.console().tones().size();
    form.console().push_esc();
    EXPECT_FALSE(form.form().poll_once());
    EXPECT_FALSE(form.console().screen().graphics());
    EXPECT_EQ(form.console().dump_text(), "Chippety do dah!\n");
    EXPECT_TRUE(form.console().ended());
    EXPECT_EQ(form.console().tones().size(), tones_before) << "Esc makes no key tone";
    EXPECT_FALSE(form.form().poll_once()) << "nothing runs after the end";
}

TEST(FormTest, MessageLineFirstShowsAfter2000Polls) {
    FormDriver form;
    form.idle(polls_per_ticker_step - 1);
    EXPECT_EQ(form.row_text(23), "");
    form.idle(1);
    EXPECT_NE(form.row_text(23), "");
    EXPECT_EQ(form.cell(23, 23).color, console::color::light_magenta);
    EXPECT_EQ(form.state().poll_counter, 0);
}

// The polls that deliver a key count as well as the idle ones.
TEST(FormTest, EveryPollCountsTowardsTheMessageLineAlsoThoseWithAKey) {
    FormDriver form;
    form.type("123");
    form.idle(polls_per_ticker_step - 4);
    EXPECT_EQ(form.row_text(23), "") << "3 keys and 1996 idle polls";
    form.idle(1);
    const std::string first = form.row_text(23);
    EXPECT_NE(first, "") << "the 2000th poll shows the first message";
    form.idle(polls_per_ticker_step - 1);
    EXPECT_EQ(form.row_text(23), first);
    form.idle(1);
    EXPECT_NE(form.row_text(23), first) << "2000 polls later the second";
    EXPECT_NE(form.row_text(23), "");
}

// Paused, the line stands where it is and keys still work; let go, it steps as before, counting
// only the polls since then.
TEST(FormTest, APausedMessageLineStandsStill) {
    FormDriver form;
    form.idle(polls_per_ticker_step);
    const std::string first = form.row_text(23);
    ASSERT_NE(first, "");
    form.idle(polls_per_ticker_step / 2);
    form.form().pause_message_line(true);
    form.idle(3 * polls_per_ticker_step);
    form.type("82BC614E");
    EXPECT_EQ(form.row_text(23), first);
    EXPECT_EQ(hex_text(form), "                            HEX ESN:82BC614E")
        << "the form goes on meanwhile";
    form.form().pause_message_line(false);
    form.idle(polls_per_ticker_step / 2 - 1);
    EXPECT_EQ(form.row_text(23), first);
    form.idle(1);
    EXPECT_NE(form.row_text(23), first);
}

struct OrderCase {
    const char* name;
    std::string keys;
    bool bad;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultOrderTest : public ::testing::TestWithParam<OrderCase> {};

// The AMPS row comes first; the HEX and TACS rows only once the tones are queued, which waits
// for the key tone to end (the 1000 Hz tone begins), or after "BAD ESN!" for the low tone.
TEST_P(ResultOrderTest, AmpsRowFirstTheOthersAfterTheWaitForTheTones) {
    const OrderCase& c = GetParam();
    console::HeadlessConsole headless;
    RecordingConsole con(headless);
    Form form(con, "1.0.0");
    form.start();
    headless.push_keys(c.keys.substr(0, c.keys.size() - 1));
    while (!headless.script_done()) {
        form.poll_once();
    }
    con.events.clear();
    const std::size_t key_tone = headless.tones().size();
    headless.push_keys(c.keys.substr(c.keys.size() - 1));
    form.poll_once();

    using Kind = RecordingConsole::Event::Kind;
    std::vector<std::string> order;
    console::Duration amps{};
    console::Duration hex{};
    console::Duration tacs{};
    for (const auto& e : con.events) {
        if (e.kind == Kind::tone) {
            order.push_back(std::to_string(e.freq_hz) + " Hz");
        } else if (e.kind == Kind::print && e.at.col == first_value_col && e.text.size() > 1) {
            const int row = e.at.row;
            order.push_back(row == amps_row ? "AMPS" : row == hex_row ? "HEX" : "TACS");
            (row == amps_row ? amps : row == hex_row ? hex : tacs) = e.time;
        }
    }
    const std::vector<std::string> expected =
        c.bad ? std::vector<std::string>{"1750 Hz", "AMPS", "100 Hz", "1000 Hz",
                                         "2000 Hz", "HEX",  "TACS"}
              : std::vector<std::string>{"1750 Hz", "AMPS", "1000 Hz", "2000 Hz", "HEX", "TACS"};
    EXPECT_EQ(order, expected);

    const auto& tones = headless.tones();
    ASSERT_EQ(tones.size(), key_tone + (c.bad ? 4 : 3));
    const console::Tone& last_key = tones[key_tone];
    const console::Tone& before_results = c.bad ? tones[key_tone + 1] : last_key;
    EXPECT_LT(amps, last_key.end() - console::timer_period) << "the AMPS row waits for no tone";
    EXPECT_GE(hex, before_results.end() - console::timer_period)
        << "the HEX row comes as the tone before the result tones ends";
    EXPECT_GE(tacs, hex);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResultOrderTest,
                         ::testing::Values(OrderCase{"hex", "82BC614E", false},
                                           OrderCase{"bad_amps", "\r25600000000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A console whose every poll waits as long as it may, or a fixed number of polls, and that
// records how long it was allowed to wait.
class WaitingConsole final : public console::ModelConsole {
  public:
    explicit WaitingConsole(int polls_per_wait)
        : ModelConsole(clock_, sink_), per_wait_(polls_per_wait) {}
    console::Poll poll_key(int max_polls) override {
        budgets.push_back(max_polls);
        return console::Poll{{}, std::min(max_polls, per_wait_)};
    }
    void copy_to_clipboard(std::string_view /*text*/) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return {}; }
    std::vector<int> budgets;

  private:
    console::FakeClock clock_;
    console::SilentSink sink_;
    int per_wait_;
};

TEST(FormTest, PollsThatWaitCountEveryPollTheyStandFor) {
    // 700 polls a wait: the third wait may last only the 600 polls left before the step.
    WaitingConsole console(700);
    Form form(console, "1.0.0");
    form.start();
    form.poll_once();
    form.poll_once();
    EXPECT_EQ(form.state().poll_counter, 1400);
    form.poll_once();
    EXPECT_EQ(console.budgets, (std::vector<int>{2000, 1300, 600}));
    EXPECT_EQ(form.state().poll_counter, 0) << "the step came on the 2000th poll";
    form.poll_once();
    EXPECT_EQ(console.budgets.back(), 2000);
}

TEST(FormTest, AnIdleConsoleWaitsFromOneMessageToTheNext) {
    WaitingConsole console(polls_per_ticker_step);
    Form form(console, "1.0.0");
    form.start();
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
        form.poll_once();
        std::istringstream dump(console::dump_text(console.screen(), false));
        std::string line;
        for (int row = 1; row <= 23; ++row) {
            std::getline(dump, line);
        }
        lines.push_back(line);
    }
    EXPECT_NE(lines[0], "") << "one wait of 2000 polls shows the first message";
    EXPECT_NE(lines[1], lines[0]) << "the next wait the second";
    EXPECT_NE(lines[2], lines[1]);
}

TEST(FormTest, ColumnOfEachBufferPosition) {
    const std::vector<int> tacs{37, 38, 40, 41, 43, 44, 46, 47, 48, 49, 50, 51};
    const std::vector<int> amps{37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49};
    for (int pos = 0; pos < 12; ++pos) {
        EXPECT_EQ(column_of(tacs_row, pos), tacs[static_cast<std::size_t>(pos)]) << pos;
        EXPECT_EQ(column_of(amps_row, pos), amps[static_cast<std::size_t>(pos)]) << pos;
        EXPECT_EQ(column_of(hex_row, pos), 37 + pos) << pos;
    }
}

// The rules the form hands its console: the keypad offers every key the form takes, once, and
// nothing else; its Caps Lock turns letters, and only letters, upper case.
TEST(FormKeys, TheKeypadHasEachFormKeyOnce) {
    for (int code = 0; code < 256; ++code) {
        const char key = static_cast<char>(code);
        const auto buttons = std::count_if(keypad.begin(), keypad.end(),
                                           [&](const auto& button) { return button.key == key; });
        EXPECT_EQ(buttons, is_form_key(key) ? 1 : 0) << "code " << code;
    }
    const console::KeyRules rules = key_rules();
    EXPECT_EQ(rules.accepts, &is_form_key);
    EXPECT_EQ(rules.caps_lock_letter, &caps_lock_letter);
    EXPECT_EQ(rules.keypad.data(), keypad.data());
    EXPECT_EQ(rules.keypad.size(), keypad.size());
}

TEST(FormKeys, CapsLockTurnsLettersUpperCase) {
    for (const auto& [typed, delivered] : std::vector<std::pair<std::string, std::string>>{
             {"abcxyz", "ABCXYZ"},
             {"ABCXYZ", "ABCXYZ"},
             {"82bc614e", "82BC614E"},
             {"09+-\r\x1b", "09+-\r\x1b"},
             {"@[`{", "@[`{"}, // the neighbours of the letters
             {"\x82\xe9", "\x82\xe9"},
         }) {
        std::string got;
        for (const char ch : typed) {
            got += caps_lock_letter(ch);
        }
        EXPECT_EQ(got, delivered) << typed;
    }
}

} // namespace
} // namespace app::testing
