// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window backend: the screen model shown in a desktop window through SDL, keys read from
// its events. SDL's types stay in the .cpp file.

#include "console/detail/model_console.hpp"
#include "console/detail/poll_schedule.hpp"

#include <memory>
#include <string>

namespace console {

class WindowConsole final : public ModelConsole {
  public:
    inline static constexpr const char* title = "ESN Parvonite";

    WindowConsole(const WindowConsole&) = delete;
    WindowConsole& operator=(const WindowConsole&) = delete;
    ~WindowConsole() override;

    // Shows what changed, handles the window's events and waits for the next one in one
    // blocking call, at most until max_polls polls are due; the polls are counted on the steady
    // clock. Closing the window counts as Esc. F11 and Alt+Enter toggle full screen and reach
    // no one else.
    Poll poll_key(int max_polls) override;
    // Shows the screen first: the call may wait for the tone queue, and what was printed before
    // it belongs on screen while the earlier tones sound.
    void play_tone(int freq_hz, double length) override;
    // The desktop's clipboard, as UTF-8 there. A copy lasts while the window is open (on X the
    // program itself holds the clipboard's text).
    void copy_to_clipboard(std::string_view text) override;
    [[nodiscard]] std::string paste_from_clipboard() override;
    // Closes the window; in text mode the screen's text is then printed on standard output, so
    // that it stays on the user's terminal.
    void end_program() override;

    // The whole factor by which the window shows each pixel of the screen.
    [[nodiscard]] int scale() const;

    struct Impl;

  private:
    friend std::unique_ptr<ModelConsole> open_window_console(Clock&, AudioSink&, std::string&);
    WindowConsole(Clock& clock, AudioSink& sink, std::unique_ptr<Impl> impl);

    // For this long after an event the waits last at most busy_wait.
    static constexpr Duration busy_time = std::chrono::milliseconds(200);
    static constexpr Duration busy_wait = std::chrono::milliseconds(5);

    void show();
    void wait_for_events(Duration time_left);
    // Handles every waiting event; false when there was none.
    bool take_events();

    std::unique_ptr<Impl> impl_;
    SteadyClock steady_;
    PollSchedule polls_{steady_};
};

// Opens the window, twice the screen's size when the desktop has room for it, else at its
// size. Nothing, with the reason in error, when there is no display or SDL cannot open a window.
[[nodiscard]] std::unique_ptr<ModelConsole> open_window_console(Clock& clock, AudioSink& sink,
                                                                std::string& error);

} // namespace console
