// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A console without a user: keys come from a script, time from a fake clock, tones are
// recorded, and the screen can be dumped as text or written as a PNG. For tests and tools.

#include "console/detail/model_console.hpp"
#include "console/detail/poll_schedule.hpp"
#include "console/tones.hpp"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// An audio sink that keeps every tone it is given.
class RecordingSink final : public AudioSink {
  public:
    void tone_queued(const Tone& tone) override { tones_.push_back(tone); }
    void stop() override { ++stops_; }

    [[nodiscard]] const std::vector<Tone>& tones() const { return tones_; }
    [[nodiscard]] int stops() const { return stops_; }

  private:
    std::vector<Tone> tones_;
    int stops_ = 0;
};

namespace detail {
// Constructed before the ModelConsole base, which keeps references to them.
struct HeadlessParts {
    FakeClock clock;
    RecordingSink sink;
};
} // namespace detail

class HeadlessConsole final : private detail::HeadlessParts, public ModelConsole {
  public:
    // One poll waits up to this long on a real console; here it advances the fake clock.
    static constexpr Duration poll_time = PollSchedule::poll_time;

    HeadlessConsole() : ModelConsole(clock, sink) {}

    // Each character of text becomes one key, typed with or without Shift (which makes a letter
    // upper case, as a keyboard does); the console's Caps Lock then gives every letter upper
    // case, shifted or not.
    void push_keys(std::string_view text, bool shift_held = false);
    // An extended key: code 0, then the scan code.
    void push_extended(unsigned char scan_code);
    void push_esc();
    // Polls that find no key waiting.
    void push_idle(int polls = 1);

    // The next scripted item, as one poll: empty for an idle poll or when the script is
    // exhausted. Every poll advances the clock by poll_time.
    Poll poll_key(int max_polls) override;
    [[nodiscard]] bool script_done() const { return script_.empty(); }

    // A clipboard of its own, which the tests can fill and read.
    void copy_to_clipboard(std::string_view text) override { clipboard_ = text; }
    [[nodiscard]] std::string paste_from_clipboard() override { return clipboard_; }
    [[nodiscard]] const std::string& clipboard() const { return clipboard_; }

    [[nodiscard]] FakeClock& fake_clock() { return clock; }
    [[nodiscard]] const std::vector<Tone>& tones() const { return sink.tones(); }
    [[nodiscard]] int tone_stops() const { return sink.stops(); }
    // How often the screen changed, as a backend would be told.
    [[nodiscard]] int screen_changes() const { return screen_changes_; }

    [[nodiscard]] std::string dump_text() const { return console::dump_text(screen()); }
    // Throws png::PngError when the file cannot be written.
    void write_png(const std::filesystem::path& path) const;

  protected:
    void screen_changed() override { ++screen_changes_; }

  private:
    struct ScriptedKey {
        std::string key; // empty for an idle poll
        bool shift_held = false;
    };
    std::deque<ScriptedKey> script_;
    int screen_changes_ = 0;
    std::string clipboard_;
};

} // namespace console
