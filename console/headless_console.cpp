// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/headless_console.hpp"

#include "console/png.hpp"

namespace console {

namespace {
// Plays a queue of scripted keys as if typed: the push functions append at the back, and each
// poll_key takes one item from the front. Shift and Caps Lock are applied when a key is taken, not
// when it is queued, so the lock's state at the poll decides the letter's case.
constexpr char esc = 27;
} // namespace

void HeadlessConsole::push_keys(std::string_view text, bool shift_held) {
    for (const char ch : text) {
        script_.push_back(ScriptedKey{std::string(1, ch), shift_held});
    }
}

void HeadlessConsole::push_extended(unsigned char scan_code) {
    script_.push_back(ScriptedKey{std::string{'\0', static_cast<char>(scan_code)}, false});
}

void HeadlessConsole::push_esc() {
    script_.push_back(ScriptedKey{std::string(1, esc), false});
}

void HeadlessConsole::push_idle(int polls) {
    for (int i = 0; i < polls; ++i) {
        script_.push_back(ScriptedKey{});
    }
}

Poll HeadlessConsole::poll_key(int /*max_polls*/) {
    clock.advance(poll_time);
    if (script_.empty()) {
        return {};
    }
    ScriptedKey next = std::move(script_.front());
    script_.pop_front();
    // Idle items are empty and extended keys hold two characters, so neither enters here; a scan
    // code of 97 is never taken for the letter a.
    if (next.key.size() == 1) {
        char& ch = next.key[0];
        if (next.shift_held && ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A'); // what the keyboard gives with Shift
        }
        ch = apply_caps_lock(ch);
    }
    return Poll{std::move(next.key), 1};
}

void HeadlessConsole::write_png(const std::filesystem::path& path) const {
    png::write_screen(path, screen());
}

} // namespace console
