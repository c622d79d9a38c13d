// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The console in a web page: the screen model drawn into the page's canvas, keys from the page's
// keydown events and its on-screen keypad, tones through Web Audio. Every wait yields to the
// browser (Asyncify), so the page never blocks; polls are counted against the tone clock.

#include "console/detail/model_console.hpp"
#include "console/detail/poll_schedule.hpp"
#include "console/tones.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console::web {

// The tone queue's clock and sink. The clock is the AudioContext's once it runs; before the first
// user gesture lets it start it is performance.now(), and the tones are silent. The clock never
// jumps when it changes hands, so the queue's times stay valid.
class WebAudio final : public Clock, public AudioSink {
  public:
    WebAudio(); // sets up the page's side: its clock, the gesture that starts the sound
    [[nodiscard]] Duration now() override;
    // Yields to the browser for d; a key wakes it early, which the callers allow for.
    void sleep_for(Duration d) override;
    void tone_queued(const Tone& tone) override;
    void stop() override;

    // Runs before every wait, so that what was drawn reaches the canvas first.
    void before_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }

  private:
    std::function<void()> before_wait_;
};

namespace detail {
// Constructed before the ModelConsole base, which keeps references to it.
struct WebParts {
    WebAudio audio;
};
} // namespace detail

class WebConsole final : private detail::WebParts, public ModelConsole {
  public:
    // Takes the page's keypad and its keyboard at once, the keys only while the page itself or
    // the form has the focus.
    WebConsole();
    WebConsole(const WebConsole&) = delete;
    WebConsole& operator=(const WebConsole&) = delete;
    ~WebConsole() override;

    // The message file as the page fetched it; nothing when the server had none.
    void provide_file(std::string name, std::optional<std::string> bytes);

    // A key from the keyboard or the keypad; wakes a waiting poll.
    void press(char key);

    // Also puts the program's keypad on the page's buttons.
    void set_key_rules(const KeyRules& rules) override;
    Poll poll_key(int max_polls) override;
    // Stops the tones, shows the last screen, gives the keys back to the browser and offers to
    // start again.
    void end_program() override;
    std::unique_ptr<InputFile> open_file(const std::string& name) override;
    // The page copies the form's rows itself, in its copy event (the clipboard takes them only
    // there); a paste comes from the page's paste event (paste()).
    void copy_to_clipboard(std::string_view /*text*/) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return pasted_; }
    // Text pasted into the page (UTF-8), typed as the form types a paste.
    void paste(std::string_view utf8);

    // Draws the screen into the canvas when it changed since the last time; the console does so
    // itself before every wait.
    void present();

    // What a keypad button's click handler is given.
    struct PadKey {
        WebConsole* console;
        char key;
        std::string selector;
    };

  private:
    void release_input();
    void release_keypad();
    // The page's keypad buttons type pad_'s keys.
    void take_keypad();

    PollSchedule schedule_;
    std::deque<char> keys_;
    std::string pasted_;
    std::vector<PadKey> pad_; // its addresses are the handlers' data: filled once per set of rules
    std::string file_name_;
    std::optional<std::string> file_bytes_;
    std::vector<std::uint32_t> rgba_;
    std::optional<std::uint64_t> shown_version_;
};

} // namespace console::web
