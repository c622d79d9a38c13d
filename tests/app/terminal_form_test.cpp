// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's form in a real terminal under tmux, as most terminals are: 80 x 24, the terminal
// types with 8 colours, NO_COLOR, and the message file found in the user's and the system's
// folders.

#include "support/temp_dir.hpp"
#include "support/tmux_pane.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test_support::Scenario;
using test_support::StyledCell;
using test_support::StyledScreen;
using test_support::TempDir;
using test_support::text_at;

// A pane of 80 x 24 running the program in the terminal, started in an empty folder of the
// test's with a home folder of its own.
class FormInTmux : public test_support::TmuxPane {
  public:
    explicit FormInTmux(Scenario scenario) : TmuxPane(with_program(std::move(scenario))) {}

    // The cell's position in the pane: the form's rows 8-23 centred in 24 lines.
    static std::size_t line_of(int row) { return static_cast<std::size_t>(row - 8 + 4); }
    static std::size_t col_of(int col) { return static_cast<std::size_t>(col - 1); }

    [[nodiscard]] std::string text(int row, int col, std::size_t len) const {
        return text_at(lines(), line_of(row), col_of(col), len);
    }
    [[nodiscard]] bool wait_for_cells(int row, int col, const std::string& want) const {
        return wait_for([&] { return text(row, col, want.size()) == want; });
    }
    [[nodiscard]] StyledCell styled_cell(const StyledScreen& screen, int row, int col) const {
        const auto cell = test_support::styled_at(screen, line_of(row), col_of(col));
        EXPECT_TRUE(cell) << "no cell at row " << row << ", column " << col << "\n" << capture();
        return cell.value_or(StyledCell{});
    }

  private:
    static Scenario with_program(Scenario scenario) {
        scenario.program = PARVONITE_PROGRAM;
        scenario.tmux = PARVONITE_TMUX;
        scenario.args.insert(scenario.args.begin(), "--terminal");
        scenario.width = 80;
        scenario.height = 24;
        return scenario;
    }
};

class TerminalForm : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string_view(PARVONITE_TMUX).empty()) {
            GTEST_SKIP() << "tmux was not found when the build was configured";
        }
        std::filesystem::create_directories(home_ / "start");
    }

    // The folder the program starts in has no message file; HOME and the data folders are the
    // test's, so that the machine's own files play no part.
    [[nodiscard]] Scenario scenario(const std::string& term) const {
        Scenario s;
        s.term = term;
        s.cwd = (home_ / "start").string();
        s.env = {"HOME=" + home_.path().string(), "XDG_DATA_DIRS=" + (home_ / "data").string(),
                 "XDG_CONFIG_HOME=", "PULSE_SERVER=/nonexistent", "SDL_AUDIODRIVER=dummy"};
        return s;
    }

    TempDir home_;
};

struct Look {
    const char* term;
    const char* no_color; // the value of NO_COLOR, or nullptr to leave it unset
    enum class Kind { colours, eight, mono } kind;
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << "TERM=" << look.term;
    if (look.no_color != nullptr) {
        *out << " NO_COLOR='" << look.no_color << "'";
    }
}

class TerminalFormLooks : public TerminalForm, public ::testing::WithParamInterface<Look> {};

// The whole form in 80 x 24, at its place; the frame apart from the black around it and from
// the boxes inside it, the texts apart from their ground, and "BAD ESN!" marked as red.
TEST_P(TerminalFormLooks, ShowsTheWholeFormIn80x24) {
    const Look look = GetParam();
    Scenario s = scenario(look.term);
    if (look.no_color != nullptr) {
        s.env.push_back(std::string("NO_COLOR=") + look.no_color);
    }
    FormInTmux form(s);
    ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:00000000")) << form.capture();
    EXPECT_EQ(form.text(8, 30, 8), "Version ") << form.capture();
    EXPECT_EQ(form.text(11, 33, 13), "ESN Parvonite") << form.capture();
    EXPECT_EQ(form.text(13, 28, 23), "TACS ESN:00/00/00/00000") << form.capture();
    EXPECT_EQ(form.text(17, 28, 21), "AMPS ESN:000/00000000") << form.capture();

    form.send_keys("Enter");
    form.send_literal("25600000000");
    ASSERT_TRUE(form.wait_for_cells(15, 37, "BAD ESN!")) << form.capture();
    const StyledScreen screen = form.styled();
    // Outside the frame, on the frame, in the HEX box beside its value. (tmux leaves the blanks
    // at a line's end out of a capture, whatever their ground: these cells come before text.)
    const StyledCell outside = form.styled_cell(screen, 13, 20);
    const StyledCell frame = form.styled_cell(screen, 13, 25);
    const StyledCell box = form.styled_cell(screen, 15, 45);
    const StyledCell label = form.styled_cell(screen, 15, 29);
    const StyledCell bad = form.styled_cell(screen, 15, 37);
    switch (look.kind) {
    case Look::Kind::colours:
        EXPECT_EQ(frame.bg, 8) << "dark grey";
        EXPECT_EQ(box.bg, 0);
        EXPECT_EQ(bad.fg, 1) << "red";
        break;
    case Look::Kind::eight:
        EXPECT_EQ(frame.bg, 7) << "dark grey shows as light grey";
        EXPECT_EQ(outside.bg, 0);
        EXPECT_EQ(box.bg, 0);
        EXPECT_EQ(label.fg, 7);
        EXPECT_TRUE(label.bold) << "white is bold light grey";
        EXPECT_EQ(bad.fg, 1) << "red";
        EXPECT_NE(bad.fg, bad.bg);
        break;
    case Look::Kind::mono:
        EXPECT_TRUE(frame.reverse) << "the frame in reverse video";
        EXPECT_FALSE(outside.reverse);
        EXPECT_FALSE(box.reverse) << "the boxes stand out of the frame";
        EXPECT_TRUE(bad.reverse) << "BAD ESN! marked";
        EXPECT_FALSE(label.reverse);
        for (const StyledCell& cell : {outside, frame, box, label, bad}) {
            EXPECT_EQ(cell.fg, -1) << "no colour";
            EXPECT_EQ(cell.bg, -1) << "no colour";
        }
        break;
    }

    form.send_keys("Escape");
    EXPECT_EQ(form.wait_for_status(), 0);
    EXPECT_TRUE(form.wait_for_text("Chippety do dah!")) << form.capture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalFormLooks,
                         ::testing::Values(Look{"xterm-256color", nullptr, Look::Kind::colours},
                                           Look{"screen", nullptr, Look::Kind::eight},
                                           Look{"xterm", nullptr, Look::Kind::eight},
                                           Look{"linux", nullptr, Look::Kind::eight},
                                           Look{"xterm-256color", "1", Look::Kind::mono},
                                           Look{"screen", "yes", Look::Kind::mono},
                                           Look{"xterm-256color", "", Look::Kind::colours}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = info.param.term;
                             if (info.param.no_color != nullptr) {
                                 name +=
                                     *info.param.no_color != '\0' ? "_NO_COLOR" : "_empty_NO_COLOR";
                             }
                             for (char& ch : name) {
                                 if (ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// One row fewer than the form needs gives the size message, without losing what was typed;
// the form comes back when the terminal grows again.
// A paste into a terminal that brackets pastes is typed as the window types one: letters as
// upper case, what the form does not take (a line end and Esc among it) left out, so that a
// pasted line end never moves to another row nor a pasted Esc ends the program.
TEST_F(TerminalForm, ABracketedPasteIsTypedByTheFormsRules) {
    FormInTmux form(scenario("xterm-256color"));
    ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:00000000")) << form.capture();
    form.tmux({"set-buffer", "82bc\r614e\x1b"});
    form.tmux({"paste-buffer", "-p", "-t", "demo"});
    ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:82BC614E")) << form.capture();
    EXPECT_TRUE(form.wait_for_cells(17, 28, "AMPS ESN:130/12345678")) << form.capture();
    EXPECT_FALSE(form.file("status").has_value()) << "the pasted Esc ended the program";
    form.send_keys("Escape");
    EXPECT_EQ(form.wait_for_status(), 0);
}

// Each key the form takes sounds its tone before the next: a kibibyte of them, pasted or typed
// ahead, would take a minute. Esc typed after them ends the program at once.
TEST_F(TerminalForm, EscAfterAKibibyteOfKeysEndsTheProgramAtOnce) {
    const std::string keys(1024, '1');
    for (const bool bracketed : {true, false}) {
        SCOPED_TRACE(bracketed ? "pasted" : "typed");
        FormInTmux form(scenario("xterm-256color"));
        ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:00000000")) << form.capture();
        if (bracketed) {
            form.tmux({"set-buffer", keys});
            form.tmux({"paste-buffer", "-p", "-t", "demo"});
        } else {
            form.send_literal(keys);
        }
        ASSERT_TRUE(form.wait_for([&] { return form.text(15, 37, 1) == "1"; })) << form.capture();
        const auto sent = std::chrono::steady_clock::now();
        form.send_keys("Escape");
        EXPECT_EQ(form.wait_for_status(), 0);
        // Generous for a loaded machine, far below the keys' own time.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    }
}

TEST_F(TerminalForm, BelowItsRowsSaysTheSizeAndShowsTheFormAgainOnceLarger) {
    FormInTmux form(scenario("xterm-256color"));
    ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:00000000")) << form.capture();
    form.send_literal("82B");
    ASSERT_TRUE(form.wait_for_cells(15, 37, "82B")) << form.capture();
    form.resize(80, 15);
    EXPECT_TRUE(form.wait_for_text("It needs 80 x 16 and has 80 x 15")) << form.capture();
    form.resize(79, 24);
    EXPECT_TRUE(form.wait_for_text("It needs 80 x 16 and has 79 x 24")) << form.capture();
    form.resize(80, 16);
    // Exactly the rows the form uses: row 8 on the first line.
    EXPECT_TRUE(form.wait_for([&] { return text_at(form.lines(), 7, 28, 11) == "HEX ESN:82B"; }))
        << form.capture();
    form.resize(80, 24);
    EXPECT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:82B")) << form.capture();
    form.send_keys("Escape");
    EXPECT_EQ(form.wait_for_status(), 0);
}

// In the terminal the window's libraries stay out of the program: only the sound device's module
// is loaded (ALSA's, here on a null PCM), and SDL never.
TEST_F(TerminalForm, LoadsTheSoundModuleButNoneOfTheWindowsLibraries) {
    std::filesystem::create_directories(home_.path());
    const std::filesystem::path alsa_config = home_ / "asound.conf";
    std::ofstream(alsa_config) << "pcm.!default { type null }\n";
    Scenario s = scenario("xterm-256color");
    s.env.push_back("ALSA_CONFIG_PATH=" + alsa_config.string());
    FormInTmux form(s);
    ASSERT_TRUE(form.wait_for_cells(15, 29, "HEX ESN:00000000")) << form.capture();
    const std::optional<pid_t> pid = form.demo_pid();
    ASSERT_TRUE(pid);
    std::string maps;
    const bool sound_loaded = form.wait_for([&] {
        maps = test_support::read_file("/proc/" + std::to_string(*pid) + "/maps").value_or("");
        return maps.find("libparvonite-alsa.so") != std::string::npos;
    });
    EXPECT_TRUE(sound_loaded) << maps;
    for (const char* library : {"libSDL2", "libparvonite-window.so"}) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
    }
    form.send_keys("Escape");
    EXPECT_EQ(form.wait_for_status(), 0);
}

// ./kesmit first, then the user's configuration folder, then the data folders in their order.
TEST_F(TerminalForm, FindsTheMessageFileInTheUsersAndTheSystemsFolders) {
    const auto write = [&](const std::filesystem::path& file, const std::string& message) {
        std::filesystem::create_directories(file.parent_path());
        home_.write(std::filesystem::relative(file, home_.path()).string(), message + "\r\n0\r\n");
    };
    write(home_ / "data" / "parvonite" / "kesmit", "from the data folder");
    const struct {
        const char* what;
        std::filesystem::path add; // the file written before this run
        const char* message;
    } steps[] = {
        {"the data folder", {}, "from the data folder"},
        {"the configuration folder", home_ / ".config" / "parvonite" / "kesmit",
         "from the configuration folder"},
        {"the current folder", home_ / "start" / "kesmit", "from the current folder"},
    };
    for (const auto& step : steps) {
        if (!step.add.empty()) {
            write(step.add, step.message);
        }
        FormInTmux form(scenario("xterm-256color"));
        // The message line's first step comes after 2000 polls, two seconds.
        EXPECT_TRUE(form.wait_for_cells(23, 23, step.message)) << step.what << "\n"
                                                               << form.capture();
        form.send_keys("Escape");
        EXPECT_EQ(form.wait_for_status(), 0) << step.what;
    }
}

} // namespace
