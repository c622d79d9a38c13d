// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/web/web_console.hpp"

#include "console/web/web_keys.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <utility>

namespace console::web {

namespace {

// The JavaScript below is kept as written.
// clang-format off
// The page's side. Its state lives in Module.web, where the page's scripts and its tests read it:
// the tones scheduled on the AudioContext, the polls counted, when the canvas was drawn.
EM_JS(void, js_init, (), {
    const w = {
        audio : null,
        gain : null,
        src : 'perf',
        offset : 0,
        last : 0,
        // Tones start this far after they were queued, so that none is scheduled in the past.
        lead : 0.02,
        tones : [],
        playing : new Set(),
        wake : null,
        waiting : false,
        polls : 0,
        pressed : 0,
        draws : 0,
        formAt : null,
        lastDrawAt : null,
        ended : false,
        audioPending : false
    };
    Module.web = w;
    // A browser lets an AudioContext run only after a user gesture: the first key or click
    // creates it, or resumes it when the browser suspended it. Making one takes long enough to
    // hold up a frame, so it is made after the frame that shows the key's result.
    w.startAudio = function() {
        try {
            if (w.ended) {
                return;
            }
            if (w.audio === null) {
                const Context = window.AudioContext || window.webkitAudioContext;
                if (!Context) {
                    return;
                }
                w.audio = new Context();
                w.gain = w.audio.createGain();
                w.gain.gain.value = 0.25;
                w.gain.connect(w.audio.destination);
            } else if (w.audio.state === 'suspended') {
                w.audio.resume().catch(function(){});
            }
        } catch (e) {
            // No sound: the tones keep their timing silently.
        }
    };
    w.gesture = function(event) {
        // Esc is no gesture to a browser: a context made then would stay suspended, with a warning.
        const active = !navigator.userActivation || navigator.userActivation.isActive;
        const escape = event.type === 'keydown' && event.key === 'Escape';
        if (w.ended || !active || escape || w.audioPending ||
            (w.audio !== null && w.audio.state !== 'suspended')) {
            return;
        }
        w.audioPending = true;
        requestAnimationFrame(function() {
            setTimeout(function() {
                w.audioPending = false;
                w.startAudio();
            }, 0);
        });
    };
    window.addEventListener('keydown', w.gesture, true);
    window.addEventListener('pointerdown', w.gesture, true);
    // The tone clock in seconds: the context's while it runs, else the page's. Whenever the source
    // changes, the offset keeps the clock continuous; it never goes back.
    w.raw = function(src) {
        return src === 'ctx' ? w.audio.currentTime : performance.now() / 1000;
    };
    w.now = function() {
        w.last = Math.max(w.last, w.raw(w.src) + w.offset);
        const src = w.audio !== null && w.audio.state === 'running' ? 'ctx' : 'perf';
        if (src !== w.src) {
            w.offset = w.last - w.raw(src);
            w.src = src;
        }
        return w.last;
    };
    w.startedAt = w.now(); // where the keyboard polls begin to be counted
});

EM_JS(double, js_now, (), { return Module.web.now(); });

EM_JS(void, js_schedule_tone, (int freq_hz, double start_s, double stop_s), {
    const w = Module.web;
    w.now();
    if (w.src !== 'ctx') {
        return; // before the context runs the tones are silent
    }
    const context = w.audio;
    const at = context.currentTime;
    let start = start_s - w.offset + w.lead;
    let stop = stop_s - w.offset + w.lead;
    if (start < at) { // never in the context's past: that would cut the tone short
        stop += at - start;
        start = at;
    }
    const osc = context.createOscillator();
    osc.type = 'square';
    osc.frequency.value = freq_hz;
    osc.connect(w.gain);
    osc.start(start);
    osc.stop(stop);
    w.playing.add(osc);
    osc.onended = function() {
        w.playing.delete(osc);
        osc.disconnect();
    };
    if (w.tones.length >= 1000) {
        w.tones.shift();
    }
    w.tones.push({
        freq : freq_hz,
        type : osc.type,
        gain : w.gain.gain.value,
        start : start,
        stop : stop,
        queueStart : start_s,
        queueStop : stop_s,
        scheduledAt : at
    });
});

EM_JS(void, js_stop_tones, (), {
    const w = Module.web;
    w.playing.forEach(function(osc) {
        try {
            osc.stop();
        } catch (e) {
        }
        osc.disconnect();
    });
    w.playing.clear();
});

// Resolves after ms, or at once when a key comes (js_wake).
EM_ASYNC_JS(void, js_wait, (double ms, int for_key), {
    const w = Module.web;
    await new Promise(function(resolve) {
        const timer = setTimeout(
            function() { w.wake(); }, ms);
        w.wake = function() {
            clearTimeout(timer);
            w.wake = null;
            w.waiting = false;
            resolve();
        };
        w.waiting = for_key !== 0;
    });
});

EM_JS(void, js_wake, (), {
    const w = Module.web;
    w.pressed += 1;
    w.waiting = false;
    if (w.wake) {
        w.wake(); // the waiting program resumes after this handler, never inside it
    }
});

EM_JS(void, js_count_polls, (int polls), { Module.web.polls += polls; });

EM_JS(void, js_draw, (const void* rgba, int width_px, int height_px), {
    const w = Module.web;
    if (!w.canvas) {
        w.canvas = document.getElementById('screen');
        w.context2d = w.canvas.getContext('2d', {alpha : false});
    }
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width_px * height_px * 4);
    w.context2d.putImageData(new ImageData(bytes, width_px, height_px), 0, 0);
    if (height_px < w.canvas.height) { // text mode is shorter: black below it
        w.context2d.fillStyle = '#000';
        w.context2d.fillRect(0, height_px, w.canvas.width, w.canvas.height - height_px);
    }
    w.draws += 1;
    w.lastDrawAt = performance.now();
    if (w.formAt === null) {
        w.formAt = w.lastDrawAt;
    }
});

EM_JS(void, js_finished, (), {
    const w = Module.web;
    w.ended = true;
    window.removeEventListener('keydown', w.gesture, true);
    window.removeEventListener('pointerdown', w.gesture, true);
    const keypad = document.getElementById('keypad');
    if (keypad) {
        keypad.hidden = true;
        window.dispatchEvent(new Event('resize')); // the screen may grow into its room
    }
    const again = document.getElementById('again');
    if (again) {
        again.hidden = false;
        again.focus();
    }
});

// clang-format on

class MemoryInputFile final : public InputFile {
  public:
    explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}

    std::optional<unsigned char> read_char() override {
        if (next_ >= bytes_.size()) {
            return std::nullopt;
        }
        const auto ch = static_cast<unsigned char>(bytes_[next_++]);
        if (ch == 26) { // Ctrl-Z ends the file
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

double to_seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

// The keys of the on-screen keypad: the ids of its buttons and what they type.
struct PadButton {
    const char* selector;
    char key;
};
constexpr std::array<PadButton, 20> pad_buttons{{
    {"#key-0", '0'},    {"#key-1", '1'},     {"#key-2", '2'},      {"#key-3", '3'},
    {"#key-4", '4'},    {"#key-5", '5'},     {"#key-6", '6'},      {"#key-7", '7'},
    {"#key-8", '8'},    {"#key-9", '9'},     {"#key-a", 'A'},      {"#key-b", 'B'},
    {"#key-c", 'C'},    {"#key-d", 'D'},     {"#key-e", 'E'},      {"#key-f", 'F'},
    {"#key-plus", '+'}, {"#key-minus", '-'}, {"#key-enter", '\r'}, {"#key-esc", '\x1b'},
}};

EM_BOOL on_keydown(int /*event_type*/, const EmscriptenKeyboardEvent* event, void* user_data) {
    auto* con = static_cast<WebConsole*>(user_data);
    const std::optional<char> key =
        form_key(KeyEvent{event->key, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0},
                 con->caps_lock());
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
    js_init();
}

Duration WebAudio::now() {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(js_now()));
}

void WebAudio::sleep_for(Duration d) {
    if (before_wait_) {
        before_wait_();
    }
    const double ms = std::chrono::duration<double, std::milli>(d).count();
    js_wait(std::max(0.0, std::ceil(ms)), 0);
}

void WebAudio::tone_queued(const Tone& tone) {
    js_schedule_tone(tone.freq_hz, to_seconds(tone.start), to_seconds(tone.end()));
}

void WebAudio::stop() {
    js_stop_tones();
}

WebConsole::WebConsole() : ModelConsole(audio, audio), schedule_(audio) {
    audio.before_wait([this] { present(); });
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_keydown);
    pad_.reserve(pad_buttons.size());
    for (const PadButton& button : pad_buttons) {
        pad_.push_back(PadKey{this, button.key});
        emscripten_set_click_callback(button.selector, &pad_.back(), EM_FALSE, on_pad_click);
    }
}

WebConsole::~WebConsole() {
    release_input();
}

void WebConsole::release_input() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    for (const PadButton& button : pad_buttons) {
        emscripten_set_click_callback(button.selector, nullptr, EM_FALSE, nullptr);
    }
}

void WebConsole::provide_file(std::string name, std::optional<std::string> bytes) {
    file_name_ = std::move(name);
    file_bytes_ = std::move(bytes);
}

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
    keys_.push_back(key);
    js_wake();
}

Poll WebConsole::poll_key(int max_polls) {
    present();
    const Duration deadline = schedule_.deadline(max_polls);
    while (keys_.empty() && !ended()) {
        const Duration left = deadline - audio.now();
        if (left <= Duration::zero()) {
            break;
        }
        js_wait(std::ceil(std::chrono::duration<double, std::milli>(left).count()), 1);
    }
    Poll poll;
    if (!keys_.empty()) {
        poll.key = std::string(1, keys_.front());
        keys_.pop_front();
    }
    poll.polls = schedule_.take(max_polls);
    js_count_polls(poll.polls);
    return poll;
}

void WebConsole::end_program() {
    ModelConsole::end_program();
    keys_.clear();
    release_input();
    present();
    js_finished();
}

void WebConsole::present() {
    const ScreenModel& model = screen();
    if (shown_version_ == model.version()) {
        return;
    }
    shown_version_ = model.version();
    const auto indices = model.pixels();
    rgba_.resize(indices.size());
    const auto& colors = palette();
    std::transform(indices.begin(), indices.end(), rgba_.begin(), [&](std::uint8_t index) {
        const Rgb c = colors[index & 0x0f];
        // Bytes R, G, B, A in memory, as ImageData holds them.
        return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16) |
               (std::uint32_t{0xff} << 24);
    });
    js_draw(rgba_.data(), model.width_px(), model.height_px());
}

} // namespace console::web
