// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The console in a text terminal (ncursesw): the screen model's text grid drawn cell by cell in
// the terminal's colours, keys read from the terminal, the terminal put back on every way out.

#include "console/detail/model_console.hpp"
#include "console/detail/poll_schedule.hpp"
#include "console/terminal/terminal_mapping.hpp"
#include "console/tones.hpp"

#include <array>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace console {

// Opens the console on the terminal of standard input and output. Returns nothing, with the
// reason in error, when they are not a terminal (then nothing is touched), when the terminal
// type is unknown or cannot move its cursor, or when another terminal console is open. The
// terminal is restored when the console ends (end_program or destruction), on end of input, and
// on every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, the
// timers, the limits, SIGPIPE, the real-time signals and the rest), a crash signal and a stack
// overflow included (the handlers run on an alternate stack of the thread that opens the
// console); signals then take their course. A signal ignored when the console opens (nohup) is
// left ignored.
std::unique_ptr<ModelConsole> open_terminal_console(Clock& clock, AudioSink& sink,
                                                    std::string& error);

class TerminalConsole final : public ModelConsole {
  public:
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;
    ~TerminalConsole() override;

    // Redraws what changed, then waits for a key or a resize in one blocking call, at most until
    // max_polls polls are due; the polls are counted on the steady clock. End of input counts as
    // Esc. The terminal shows the screen model's used area, centred; while it is too small for
    // that, it says which size it needs, and only Esc gets through: the other keys would edit a
    // form the user cannot see. Colours follow the terminal's number of them (none when
    // NO_COLOR is set and not empty).
    Poll poll_key(int max_polls) override;
    // The screen is drawn when the program waits: here, before the call may wait for the tone
    // queue, and in poll_key; a form of many prints then reaches the terminal in one update.
    void play_tone(int freq_hz, double length) override;
    // Gives the terminal back; in text mode the screen's text is then written to the normal
    // terminal, where it stays for the user.
    void end_program() override;
    // The program cannot reach the desktop's clipboard through a terminal: copying does nothing.
    // A paste into a terminal that brackets pastes arrives as the paste key (Ctrl+V), and this
    // gives its text, once; a terminal that does not bracket them types a paste as keys.
    void copy_to_clipboard(std::string_view /*text*/) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return std::move(pasted_); }

  private:
    friend std::unique_ptr<ModelConsole> open_terminal_console(Clock&, AudioSink&, std::string&);
    TerminalConsole(Clock& clock, AudioSink& sink);

    bool start(std::string& error);
    void finish();
    void redraw();
    void draw_too_small(int need_rows, int need_cols);
    int color_pair(int ansi_fg, int ansi_bg);
    // The next key: all that was typed is read first, so that an Esc among it comes at once.
    std::string read_key();
    std::string read_one_key();
    // The text of a bracketed paste, after its start.
    void read_paste();
    void wait_for_input(Duration time_left);
    // The reads after an Esc, until the decoder has its key.
    void read_after_escape(detail::KeyDecoder& decoder);
    bool input_closed();
    void write_text_screen() const;

    SteadyClock steady_;
    PollSchedule polls_{steady_};
    // The thread's signal mask before the console blocked SIGWINCH.
    sigset_t signal_mask_{};
    bool active_ = false;
    bool utf8_ = false;
    bool input_ended_ = false;
    bool bracketed_paste_ = false;       // turned on in the terminal, to be turned off
    std::deque<std::string> keys_ahead_; // typed, not yet polled
    std::string pasted_;                 // the last bracketed paste, until it is asked for
    bool too_small_ = false;
    int colors_ = 0;
    std::uint64_t drawn_version_ = 0;
    // What each character code shows, fixed when the console starts (it depends on the locale).
    std::array<wchar_t, 256> glyphs_{};
    // Colour pairs by ANSI foreground and background, made when first needed; 0 for none yet.
    std::array<short, 256> pairs_{};
    short next_pair_ = 1;
    // The terminal library's state, kept out of this header so that its names stay in the
    // backend's source file.
    struct Terminal;
    std::unique_ptr<Terminal> terminal_;
};

} // namespace console
