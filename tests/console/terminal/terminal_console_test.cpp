// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal backend in a real terminal: terminal_demo runs in a tmux pane, the test types
// keys and resizes the window through tmux, and reads the screen back with capture-pane, the
// colours included. Every test has its own tmux server (socket) and folder, so that they can
// run in parallel. Waits poll the screen with a bounded timeout.

#include "console/terminal/terminal_console.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_pane.hpp"

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::TempDir;

using test_support::encode_utf8;
using test_support::read_file;
using test_support::Scenario;
using test_support::styled_at;
using test_support::StyledCell;
using test_support::StyledScreen;
using test_support::text_at;
using test_support::wait_limit;

// The pane running terminal_demo, with the arguments given.
class DemoInTmux : public test_support::TmuxPane {
  public:
    explicit DemoInTmux(Scenario scenario) : TmuxPane(with_demo(std::move(scenario))) {}

  private:
    static Scenario with_demo(Scenario scenario) {
        scenario.program = PARVONITE_TERMINAL_DEMO;
        scenario.tmux = PARVONITE_TMUX;
        return scenario;
    }
};

// Where a cell of the 80 x 30 screen appears in the pane: the grid centred, though the demo
// needs only the part of it that it draws in (rows 4-27, the centred part that holds rows 4-20).
struct Origin {
    std::size_t line;
    std::size_t col;
};
Origin cell_position(int width, int height, int row, int col) {
    return {static_cast<std::size_t>((height - 30) / 2 + row - 1),
            static_cast<std::size_t>((width - 80) / 2 + col - 1)};
}

// The PC colour index's ANSI colour, as the terminal is expected to show it.
constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// After the demo has ended: the normal screen is back with its modes reset, the shell's mode
// is as before, and the text written after the demo has no leftover colour.
void expect_terminal_restored(const DemoInTmux& demo) {
    EXPECT_TRUE(demo.wait_for_text("after the demo"));
    EXPECT_EQ(demo.format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"),
              "0 1 0 0")
        << "alternate screen, cursor visible, cursor keys and keypad in application mode";
    const auto before = demo.file("stty-before");
    const auto after = demo.file("stty-after");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before) << "terminal mode (stty -g) before and after the demo";

    const auto lines = demo.lines();
    EXPECT_EQ(text_at(lines, 0, 0, 15), "before the demo") << demo.capture();
    const StyledScreen styled = demo.styled();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (encode_utf8(lines[line]).starts_with("after the demo")) {
            for (std::size_t col = 0; col < 14; ++col) {
                const auto cell = styled_at(styled, line, col);
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->fg, -1) << "column " << col;
                EXPECT_EQ(cell->bg, -1) << "column " << col;
                EXPECT_FALSE(cell->bold) << "column " << col;
            }
        }
    }
}

class TerminalInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string_view(PARVONITE_TMUX).empty()) {
            GTEST_SKIP() << "tmux was not found when the build was configured";
        }
    }
};

TEST_F(TerminalInTmux, ShowsTheScreenReadsKeysAndRestoresTheTerminal) {
    const Scenario scenario;
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();

    const auto at = [&](int row, int col) {
        return cell_position(scenario.width, scenario.height, row, col);
    };
    auto lines = demo.lines();
    const auto hello = at(6, 13);
    EXPECT_EQ(text_at(lines, hello.line, hello.col, 5), "Hello") << demo.capture();
    const auto smiley = at(8, 40);
    EXPECT_EQ(text_at(lines, smiley.line, smiley.col, 1), "\u263a") << demo.capture();
    const auto hostile = at(14, 1);
    EXPECT_EQ(text_at(lines, hostile.line, hostile.col, 23),
              "\u2190[?1049l\u2190]2;pwned\u2190\\\u00a231m")
        << demo.capture();
    EXPECT_EQ(demo.format("#{alternate_on}"), "1") << "the escape text left the screen";
    EXPECT_NE(demo.format("#{pane_title}"), "pwned") << "the escape text set the title";

    const StyledScreen styled = demo.styled();
    for (int i = 0; i < 5; ++i) {
        const auto cell = styled_at(styled, hello.line, hello.col + static_cast<std::size_t>(i));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->fg, 11) << "yellow text, character " << i;
        EXPECT_EQ(cell->bg, 0) << "text fills its cell with black, character " << i;
    }
    // The panel covers columns 11-30 of rows 5-7; its border is too thin to colour a cell.
    for (int row = 5; row <= 7; ++row) {
        for (int col = 10; col <= 31; ++col) {
            const auto pos = at(row, col);
            const bool on_panel = col >= 11 && col <= 30;
            const bool text = row == 6 && col >= 13 && col <= 17;
            const auto cell = styled_at(styled, pos.line, pos.col);
            if (!cell) {
                ADD_FAILURE() << "no cell at row " << row << ", column " << col;
                continue;
            }
            EXPECT_EQ(cell->bg, on_panel && !text ? 8 : 0) << "row " << row << ", column " << col;
        }
    }
    const auto palette_row = at(12, 1);
    for (int c = 0; c < 16; ++c) {
        const auto cell =
            styled_at(styled, palette_row.line, palette_row.col + static_cast<std::size_t>(c));
        ASSERT_TRUE(cell) << "PC colour " << c;
        EXPECT_EQ(cell->fg, ansi_of_pc[c]) << "PC colour " << c;
        EXPECT_EQ(cell->bg, 0) << "PC colour " << c;
        EXPECT_FALSE(cell->bold) << "PC colour " << c;
    }

    // Keys as tmux sends them for this terminal type; the demo shows each key's codes.
    const struct {
        std::string key;
        bool literal;
        std::string codes;
    } keys[] = {
        {"Up", false, "0 72"},       {"Left", false, "0 75"},   {"Home", false, "0 71"},
        {"End", false, "0 79"},      {"PPage", false, "0 73"},  {"DC", false, "0 83"},
        {"F1", false, "0 59"},       {"F5", false, "0 63"},     {"F12", false, "0 134"},
        {"C-Right", false, "0 116"}, {"M-x", false, "0 45"},    {"Enter", false, "13"},
        {"C-j", false, "13"},        {"BSpace", false, "8"},    {"Tab", false, "9"},
        {"a", false, "65"}, // Caps Lock is on
        {"Z", false, "90"},          {"7", false, "55"},        {"+", false, "43"},
        {"\u00e9", true, "130"},     {"\x1b[99~", true, "0 0"}, // a sequence no terminal
                                                                // description knows
    };
    int count = 0;
    const auto key_line = at(20, 1);
    for (const auto& k : keys) {
        ++count;
        if (k.literal) {
            demo.send_literal(k.key);
        } else {
            demo.send_keys(k.key);
        }
        const std::string expected = "Key " + std::to_string(count) + ": " + k.codes + ".";
        EXPECT_TRUE(demo.wait_for([&] {
            return text_at(demo.lines(), key_line.line, key_line.col, expected.size()) == expected;
        })) << "key "
            << k.key << ": expected " << expected << "\n"
            << demo.capture();
    }

    demo.resize(60, 20);
    EXPECT_TRUE(demo.wait_for_text("It needs 80 x 24 and has 60 x 20")) << demo.capture();
    demo.send_keys("5"); // not for a form the user cannot see
    ASSERT_TRUE(demo.wait_until_input_read());
    // Just the rows the demo needs (its panel's border reaches row 4): row 4 on the first line.
    demo.resize(80, 24);
    EXPECT_TRUE(demo.wait_for([&] { return text_at(demo.lines(), 2, 12, 5) == "Hello"; }))
        << demo.capture();
    demo.resize(scenario.width, scenario.height);
    EXPECT_TRUE(demo.wait_for([&] {
        return text_at(demo.lines(), hello.line, hello.col, 5) == "Hello";
    })) << demo.capture();
    const std::string last_key = "Key " + std::to_string(count) + ": 0 0.";
    EXPECT_EQ(text_at(demo.lines(), key_line.line, key_line.col, last_key.size()), last_key)
        << "a key typed while the terminal was too small reached the program";

    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
    lines = demo.lines();
    EXPECT_EQ(text_at(lines, 1, 0, 31), "Goodbye from the terminal demo.") << demo.capture();
    EXPECT_EQ(text_at(lines, 2, 0, 14), "after the demo") << demo.capture();
}

// A key that ends an escape sequence the library does not know, by not belonging to it, is
// read again as a key of its own: Enter after "Esc [ 1" is the second key, Enter.
TEST_F(TerminalInTmux, AKeyThatCutsAnUnknownSequenceShortStillArrives) {
    const Scenario scenario;
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.send_literal("\x1b[1\r");
    const auto key_line = cell_position(scenario.width, scenario.height, 20, 1);
    const std::string expected = "Key 2: 13.";
    EXPECT_TRUE(demo.wait_for([&] {
        return text_at(demo.lines(), key_line.line, key_line.col, expected.size()) == expected;
    })) << demo.capture();
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
}

// The terminal types of tmux and screen, of xterm's own description and of the Linux console
// have 8 colours.
class TerminalWithEightColours : public TerminalInTmux,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalWithEightColours, ShowsStandInsWithoutUtf8AndKeepsPanelsAndTextsApart) {
    Scenario scenario;
    scenario.term = GetParam();
    scenario.locale = "C";
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    const auto at = [&](int row, int col) {
        return cell_position(scenario.width, scenario.height, row, col);
    };
    const auto lines = demo.lines();
    const auto smiley = at(8, 40);
    EXPECT_EQ(text_at(lines, smiley.line, smiley.col, 1), "o") << demo.capture();
    const auto hostile = at(14, 1);
    EXPECT_EQ(text_at(lines, hostile.line, hostile.col, 23), "<[?1049l<]2;pwned<\\c31m")
        << demo.capture();

    const StyledScreen styled = demo.styled();
    const auto hello = at(6, 13);
    const auto cell = styled_at(styled, hello.line, hello.col);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ch, U'H');
    EXPECT_EQ(cell->fg, 3) << "yellow is bold brown";
    EXPECT_TRUE(cell->bold);
    // The dark grey panel is light grey, apart from the black around it.
    for (const int col : {10, 11, 30, 31}) {
        const auto pos = at(5, col);
        const auto panel = styled_at(styled, pos.line, pos.col);
        ASSERT_TRUE(panel) << "column " << col;
        EXPECT_EQ(panel->bg, col >= 11 && col <= 30 ? 7 : 0) << "column " << col;
    }
    // On black: black and dark grey text in grey, else the colour's dark half, bold when bright.
    const auto palette_row = at(12, 1);
    for (int c = 0; c < 16; ++c) {
        const auto pc =
            styled_at(styled, palette_row.line, palette_row.col + static_cast<std::size_t>(c));
        ASSERT_TRUE(pc) << "PC colour " << c;
        const bool unseen = c == 0 || c == 8;
        EXPECT_EQ(pc->fg, unseen ? 7 : ansi_of_pc[c] & 7) << "PC colour " << c;
        EXPECT_EQ(pc->bold, c >= 8 && !unseen) << "PC colour " << c;
        EXPECT_EQ(pc->bg, 0) << "PC colour " << c;
    }

    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    if (scenario.term == "linux") {
        // The Linux console has no alternate screen: the farewell follows what was drawn.
        EXPECT_TRUE(demo.wait_for_text("Goodbye from the terminal demo.\nafter the demo"))
            << demo.capture();
    } else {
        expect_terminal_restored(demo);
        EXPECT_EQ(text_at(demo.lines(), 1, 0, 31), "Goodbye from the terminal demo.");
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalWithEightColours,
                         ::testing::Values("xterm", "screen", "linux"));

// NO_COLOR set and not empty: no colour at all, panels in reverse video, red text marked by
// the opposite; set but empty it changes nothing.
TEST_F(TerminalInTmux, NoColorDrawsInReverseAndBoldOnly) {
    for (const bool empty : {false, true}) {
        Scenario scenario;
        scenario.env = {empty ? "NO_COLOR=" : "NO_COLOR=1"};
        DemoInTmux demo(scenario);
        ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
        const auto at = [&](int row, int col) {
            return cell_position(scenario.width, scenario.height, row, col);
        };
        const StyledScreen styled = demo.styled();
        const auto panel_pos = at(5, 20);
        const auto panel = styled_at(styled, panel_pos.line, panel_pos.col);
        ASSERT_TRUE(panel);
        const auto palette_row = at(12, 1);
        std::vector<StyledCell> palette;
        for (int c = 0; c < 16; ++c) {
            const auto pc =
                styled_at(styled, palette_row.line, palette_row.col + static_cast<std::size_t>(c));
            ASSERT_TRUE(pc) << "PC colour " << c;
            palette.push_back(*pc);
        }
        if (empty) {
            EXPECT_EQ(panel->bg, 8);
            EXPECT_FALSE(panel->reverse);
            EXPECT_EQ(palette[4].fg, 1) << "red";
        } else {
            EXPECT_TRUE(panel->reverse);
            EXPECT_EQ(panel->bg, -1);
            for (int c = 0; c < 16; ++c) {
                const StyledCell& pc = palette[static_cast<std::size_t>(c)];
                EXPECT_EQ(pc.fg, -1) << "PC colour " << c;
                EXPECT_EQ(pc.bg, -1) << "PC colour " << c;
                EXPECT_EQ(pc.bold, c >= 8) << "PC colour " << c;
                EXPECT_EQ(pc.reverse, c == 4 || c == 12) << "PC colour " << c;
            }
        }
        demo.send_keys("Escape");
        EXPECT_EQ(demo.wait_for_status(), 0);
    }
}

TEST_F(TerminalInTmux, TooSmallAtStartShowsTheSizesAndEscStillLeaves) {
    Scenario scenario;
    scenario.width = 60;
    scenario.height = 20;
    DemoInTmux demo(scenario);
    EXPECT_TRUE(demo.wait_for_text("It needs 80 x 24 and has 60 x 20")) << demo.capture();
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
}

TEST_F(TerminalInTmux, EndOfInputEndsTheProgramLikeEsc) {
    Scenario scenario;
    scenario.ignore_hangup = true; // the demo then sees the closed terminal as end of input
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.tmux({"kill-pane", "-t", "demo"});
    EXPECT_EQ(demo.wait_for_status(), 0) << "the demo ended through its Esc path";
}

// CPU time that a process has used so far, from /proc.
std::optional<std::chrono::duration<double>> cpu_time(pid_t pid) {
    const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return std::nullopt;
    }
    // The command name in parentheses may hold spaces; the fields after it are plain.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) { // utime, stime
            ticks += std::stol(field);
        }
    }
    return std::chrono::duration<double>(static_cast<double>(ticks) /
                                         static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

TEST_F(TerminalInTmux, WaitingForKeysLeavesTheCpuIdle) {
    DemoInTmux demo(Scenario{});
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    const auto pid = demo.demo_pid();
    ASSERT_TRUE(pid);
    const auto cpu_before = cpu_time(*pid);
    const auto wall_before = std::chrono::steady_clock::now();
    // Real time has to pass here: what is measured is how the demo waits for the terminal.
    std::this_thread::sleep_for(1s);
    const auto cpu_after = cpu_time(*pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    ASSERT_TRUE(cpu_before && cpu_after);
    // A poll that spins would take all of it; waiting for the terminal takes a few percent.
    EXPECT_LT((*cpu_after - *cpu_before).count(), 0.3 * wall.count());
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
}

struct SignalCase {
    const char* name;
    int signal;          // sent with kill, or 0 when typed
    const char* key;     // typed instead, for the terminal to turn into a signal
    int expected_status; // as the shell reports it; -1: any failure
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalSignals : public TerminalInTmux, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignals, RestoreTheTerminalAndEndWithTheSignal) {
    const SignalCase& c = GetParam();
    DemoInTmux demo(Scenario{});
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    if (c.signal != 0) {
        const auto pid = demo.demo_pid();
        ASSERT_TRUE(pid);
        ASSERT_EQ(::kill(*pid, c.signal), 0);
    } else {
        demo.send_keys(c.key);
    }
    const auto status = demo.wait_for_status();
    ASSERT_TRUE(status) << demo.capture();
    if (c.expected_status >= 0) {
        EXPECT_EQ(*status, c.expected_status);
    } else {
        EXPECT_NE(*status, 0);
    }
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
}

#ifdef PARVONITE_TEST_SANITIZED
// The sanitizer's own handler reports the crash and ends the program its way.
constexpr int segv_status = -1;
#else
constexpr int segv_status = 128 + SIGSEGV;
#endif

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignals,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, "", 128 + SIGINT},
                                           SignalCase{"CtrlC", 0, "C-c", 128 + SIGINT},
                                           SignalCase{"SIGTERM", SIGTERM, "", 128 + SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP, "", 128 + SIGHUP},
                                           SignalCase{"SIGQUIT", SIGQUIT, "", 128 + SIGQUIT},
                                           SignalCase{"SIGABRT", SIGABRT, "", 128 + SIGABRT},
                                           SignalCase{"SIGSEGV", SIGSEGV, "", segv_status},
                                           SignalCase{"SIGUSR1", SIGUSR1, "", 128 + SIGUSR1},
                                           SignalCase{"SIGUSR2", SIGUSR2, "", 128 + SIGUSR2},
                                           SignalCase{"SIGALRM", SIGALRM, "", 128 + SIGALRM},
                                           SignalCase{"SIGXCPU", SIGXCPU, "", 128 + SIGXCPU},
                                           SignalCase{"SIGXFSZ", SIGXFSZ, "", 128 + SIGXFSZ},
                                           SignalCase{"SIGSYS", SIGSYS, "", 128 + SIGSYS},
                                           SignalCase{"SIGTRAP", SIGTRAP, "", 128 + SIGTRAP},
                                           SignalCase{"SIGVTALRM", SIGVTALRM, "", 128 + SIGVTALRM},
                                           SignalCase{"SIGPROF", SIGPROF, "", 128 + SIGPROF},
                                           SignalCase{"SIGPWR", SIGPWR, "", 128 + SIGPWR},
                                           SignalCase{"SIGSTKFLT", SIGSTKFLT, "", 128 + SIGSTKFLT},
                                           SignalCase{"SIGPIPE", SIGPIPE, "", 128 + SIGPIPE},
                                           SignalCase{"SIGIO", SIGIO, "", 128 + SIGIO},
                                           SignalCase{"SIGRTMIN", SIGRTMIN, "", 128 + SIGRTMIN},
                                           SignalCase{"SIGRTMAX", SIGRTMAX, "", 128 + SIGRTMAX}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return info.param.name;
                         });

// A program started to ignore a hangup (nohup) keeps ignoring it: the console's handler is not
// put in its place.
TEST_F(TerminalInTmux, ASignalIgnoredAtTheStartStaysIgnored) {
    Scenario scenario;
    scenario.ignore_hangup = true;
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    const auto pid = demo.demo_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGHUP), 0);
    // Still there to read a key: the hangup did nothing. A signal 0 tells whether it lives.
    demo.send_literal("A");
    ASSERT_TRUE(demo.wait_for_text("Key 1: 65.")) << demo.capture();
    EXPECT_EQ(::kill(*pid, 0), 0);
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
}

// A stack overflow leaves no stack to run a handler on but the alternate one.
TEST_F(TerminalInTmux, AStackOverflowStillRestoresTheTerminal) {
    Scenario scenario;
    scenario.args = {"--overflow-on-bang"};
    scenario.sanitizer_report_to_file = true; // the report of a deep stack is long
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.send_literal("!");
    const auto status = demo.wait_for_status();
    ASSERT_TRUE(status) << demo.capture();
    if (segv_status >= 0) {
        EXPECT_EQ(*status, segv_status);
    } else {
        // The sanitizer's handler, which the terminal's handed the signal on to, reports it.
        EXPECT_NE(*status, 0);
        const auto pid = demo.demo_pid();
        ASSERT_TRUE(pid);
        const auto report = demo.file("sanitizer." + std::to_string(*pid));
        ASSERT_TRUE(report) << "no sanitizer report";
        EXPECT_NE(report->find("stack-overflow"), std::string::npos) << *report;
    }
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
}

// Not a terminal: the factory says so and leaves the process as it was.
TEST(TerminalConsoleOpen, RefusesWhenNotATerminalAndTouchesNothing) {
    const int saved_in = ::dup(STDIN_FILENO);
    const int saved_out = ::dup(STDOUT_FILENO);
    std::fflush(stdout);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);

    const std::string locale_before = std::setlocale(LC_CTYPE, nullptr);
    struct sigaction int_before {};
    ::sigaction(SIGINT, nullptr, &int_before);

    console::SteadyClock clock;
    console::SilentSink sink;
    std::string error;
    const auto con = console::open_terminal_console(clock, sink, error);

    struct sigaction int_after {};
    ::sigaction(SIGINT, nullptr, &int_after);
    const std::string locale_after = std::setlocale(LC_CTYPE, nullptr);
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);

    EXPECT_EQ(con, nullptr);
    EXPECT_EQ(error, "standard input and output are not a terminal");
    EXPECT_EQ(locale_after, locale_before);
    EXPECT_EQ(int_after.sa_handler, int_before.sa_handler);
}

} // namespace
