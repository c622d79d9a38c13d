// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/web/web_console.hpp"

#include "console/font.hpp"
#include "console/web/web_keys.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <emscripten/html5.h>
#include <utility>

// The page's side, in web_console.js; its state lives in Module.web.
extern "C" {
void web_console_init();
double web_console_now();
// Both times are absolute seconds on the clock that web_console_now() reads, not offsets from the
// moment of the call.
void web_console_schedule_tone(int freq_hz, double start_s, double stop_s);
void web_console_stop_tones();
// Yields to the browser for ms, or until a key comes (web_console_wake).
void web_console_wait(double ms, int for_key);
void web_console_wake();
void web_console_count_polls(int polls);
// Non-zero while the page itself or the form's canvas has the focus: only then is a key the form's.
int web_console_form_has_focus();
void web_console_draw(const void* rgba, int width_px, int height_px);
void web_console_finished();
}

namespace console::web {

namespace {

// Owns its bytes, so a read does not depend on the console's copy, and each file opened has its
// own position starting at 0.
class MemoryInputFile final : public InputFile {
  public:
    explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}

    std::optional<unsigned char> read_char() override {
        if (next_ >= bytes_.size()) {
            return std::nullopt;
        }
        // Unsigned, so that bytes above 127 keep their code: 0xE9 is returned as 233, not as a
        // negative number.
        const auto ch = static_cast<unsigned char>(bytes_[next_++]);
        if (ch == 26) { // Ctrl-Z ends the file
            // Moving to the end makes the end of file lasting: later reads return nothing too,
            // even with bytes left after the Ctrl-Z.
            next_ = bytes_.size();
            return std::nullopt;
        }
        return ch;
    }

  private:
    std::string bytes_;
    std::size_t next_ = 0;
};

constexpr std::size_t max_waiting_keys = 64;
// The key that pastes, Ctrl+V, as the window delivers it.
constexpr char paste_key = 22;

double to_seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

EM_BOOL on_keydown(int /*event_type*/, const EmscriptenKeyboardEvent* event, void* user_data) {
    auto* con = static_cast<WebConsole*>(user_data);
    if (web_console_form_has_focus() == 0) {
        return EM_FALSE;
    }
    const std::optional<char> key =
        form_key(KeyEvent{event->key, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0},
                 con->key_rules(), con->caps_lock());
    if (!key) {
        return EM_FALSE; // the browser's: no preventDefault
    }
    con->press(*key);
    return EM_TRUE;
}

EM_BOOL on_pad_click(int /*event_type*/, const EmscriptenMouseEvent* /*event*/, void* user_data) {
    const auto* pad = static_cast<const WebConsole::PadKey*>(user_data);
    pad->console->press(pad->key);
    return EM_TRUE;
}

} // namespace

WebAudio::WebAudio() {
    web_console_init();
}

Duration WebAudio::now() {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(web_console_now()));
}

// The hook runs first, so a screen drawn before a tone that has to wait for room in the queue is
// visible during that wait. Rounding up keeps the wait from falling short: 1.2 ms becomes 2 ms. A
// negative duration becomes 0.
void WebAudio::sleep_for(Duration d) {
    if (before_wait_) {
        before_wait_();
    }
    const double ms = std::chrono::duration<double, std::milli>(d).count();
    web_console_wait(std::max(0.0, std::ceil(ms)), 0);
}

void WebAudio::tone_queued(const Tone& tone) {
    web_console_schedule_tone(tone.freq_hz, to_seconds(tone.start), to_seconds(tone.end()));
}

void WebAudio::stop() {
    web_console_stop_tones();
}

WebConsole::WebConsole() : ModelConsole(audio, audio), schedule_(audio) {
    audio.before_wait([this] { present(); });
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_keydown);
}

WebConsole::~WebConsole() {
    release_input();
}

void WebConsole::set_key_rules(const KeyRules& rules) {
    ModelConsole::set_key_rules(rules);
    release_keypad();
    pad_.clear();
    // Reserved in full first: the handlers keep the entries' addresses.
    pad_.reserve(rules.keypad.size());
    for (const KeypadButton& button : rules.keypad) {
        pad_.push_back(PadKey{this, button.key, "#key-" + std::string(button.name)});
    }
    // Before the first drawing the buttons wait for it, which they would otherwise hold back.
    if (shown_version_) {
        take_keypad();
    }
}

void WebConsole::take_keypad() {
    for (PadKey& pad : pad_) {
        emscripten_set_click_callback(pad.selector.c_str(), &pad, EM_FALSE, on_pad_click);
    }
}

void WebConsole::release_keypad() {
    for (const PadKey& pad : pad_) {
        emscripten_set_click_callback(pad.selector.c_str(), nullptr, EM_FALSE, nullptr);
    }
}

void WebConsole::release_input() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    release_keypad();
}

void WebConsole::provide_file(std::string name, std::optional<std::string> bytes) {
    file_name_ = std::move(name);
    file_bytes_ = std::move(bytes);
}

// The name must match exactly. The bytes are copied, so the same file can be opened again from its
// start; an empty file opens and ends at once, unlike a missing one, which gives null.
std::unique_ptr<InputFile> WebConsole::open_file(const std::string& name) {
    if (!file_bytes_ || name != file_name_) {
        return nullptr;
    }
    return std::make_unique<MemoryInputFile>(*file_bytes_);
}

void WebConsole::press(char key) {
    // A full buffer drops the key, as a PC keyboard's does; the program takes keys far faster
    // than anyone types them, so only a flood fills it.
    if (ended() || keys_.size() >= max_waiting_keys) {
        return;
    }
    // Queued before the wake, so that the loop in poll_key() finds the key when it resumes.
    keys_.push_back(key);
    web_console_wake();
}

void WebConsole::paste(std::string_view utf8) {
    if (ended()) {
        return;
    }
    pasted_ = font::from_utf8(utf8);
    press(paste_key);
}

// Returns at most one key. A key already waiting skips the loop; otherwise it waits until a key,
// the deadline or the program's end. A wait may return early, so each round works out the time
// left afresh.
Poll WebConsole::poll_key(int max_polls) {
    present();
    const Duration deadline = schedule_.deadline(max_polls);
    while (keys_.empty() && !ended()) {
        const Duration left = deadline - audio.now();
        if (left <= Duration::zero()) {
            break;
        }
        web_console_wait(std::ceil(std::chrono::duration<double, std::milli>(left).count()), 1);
    }
    Poll poll;
    if (!keys_.empty()) {
        poll.key = std::string(1, keys_.front());
        keys_.pop_front();
    }
    // Taken after the loop on every way out, so a poll cut short by a key is accounted for as
    // well.
    poll.polls = schedule_.take(max_polls);
    web_console_count_polls(poll.polls);
    return poll;
}

// The base class goes first, so that present() includes whatever it changed on the screen; the
// page is told last, after the final picture is drawn. Clearing the keys keeps typed-ahead ones
// from reaching a later poll.
void WebConsole::end_program() {
    ModelConsole::end_program();
    keys_.clear();
    release_input();
    present();
    web_console_finished();
}

void WebConsole::present() {
    const ScreenModel& model = screen();
    if (shown_version_ == model.version()) {
        return;
    }
    const bool first = !shown_version_;
    shown_version_ = model.version();
    const auto indices = model.pixels();
    rgba_.resize(indices.size());
    // One word a colour, looked up per pixel: the first drawing, a whole screen of them, is on
    // the page's way to its first frame, in code the browser has not optimised yet.
    std::array<std::uint32_t, 16> words{};
    std::transform(palette().begin(), palette().end(), words.begin(), [](Rgb c) {
        // Bytes R, G, B, A in memory, as ImageData holds them.
        return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16) |
               (std::uint32_t{0xff} << 24);
    });
    std::transform(indices.begin(), indices.end(), rgba_.begin(),
                   [&](std::uint8_t index) { return words[index & 0x0f]; });
    web_console_draw(rgba_.data(), model.width_px(), model.height_px());
    if (first) {
        take_keypad();
    }
}

} // namespace console::web
