// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/form.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace app {

namespace {

using console::Cell;
using console::Pixel;
namespace color = console::color;

constexpr char esc_key = 27;
constexpr char enter_key = 13;
constexpr char marker_code = 1;
// Ctrl+C and Ctrl+V, where a console delivers them (a window; a terminal turns Ctrl+C into an
// interrupt).
constexpr char copy_key = 3;
constexpr char paste_key = 22;

struct Panel {
    Pixel top_left;
    Pixel bottom_right;
    int fill;
    int border;
};

constexpr Panel frame_panel{{180, 150}, {440, 290}, color::dark_grey, color::white};
constexpr std::array<Panel, 4> boxes{{
    {{210, 188}, {400, 210}, color::black, color::light_blue}, // TACS
    {{220, 220}, {355, 240}, color::black, color::light_red},  // HEX
    {{210, 250}, {400, 275}, color::black, color::light_blue}, // AMPS
    {{250, 157}, {365, 176}, color::black, color::cyan},       // title
}};

struct Label {
    Cell at;
    std::string_view text;
};

constexpr std::array<Label, 3> labels{{
    {{tacs_row, 28}, "TACS ESN:00/00/00/00000"},
    {{hex_row, 29}, "HEX ESN:00000000"},
    {{amps_row, 28}, "AMPS ESN:000/00000000"},
}};

// Separator columns and the column at which a row is complete.
struct RowLayout {
    std::array<int, 3> separators; // 0 where the row has fewer
    int complete_col;
};

RowLayout layout_of(int row) {
    switch (row) {
    case tacs_row:
        return {{39, 42, 45}, 51};
    case amps_row:
        return {{40, 0, 0}, 49};
    default:
        return {{0, 0, 0}, 45};
    }
}

bool is_slash_column(int row, int col) {
    for (int sep : layout_of(row).separators) {
        if (sep != 0 && sep == col) {
            return true;
        }
    }
    return false;
}

// A pasted character as the key it types: letters as upper case; nothing (0) for what a paste
// drops, which is everything but the keys that type on the form or move and delete on it. Line
// ends and Esc are dropped too: a pasted text never moves down a row or ends the program.
char pasted_key(char ch) {
    ch = caps_lock_letter(ch);
    return is_form_key(ch) && ch != enter_key && ch != esc_key ? ch : '\0';
}

bool is_digit_or_letter(char a) {
    return (a >= '0' && a <= '9') || (a >= 'A' && a <= 'F');
}

// The digits sound 175 to 1575 Hz; "0" and every other key 1750 Hz.
int key_tone_hz(char a) {
    const int v = (a >= '1' && a <= '9') ? a - '0' : 10;
    return 175 * v;
}

} // namespace

bool is_form_key(char key) {
    return key == enter_key || key == esc_key || key == '+' || key == '-' ||
           (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F');
}

char caps_lock_letter(char typed) {
    return typed >= 'a' && typed <= 'z' ? static_cast<char>(typed - 'a' + 'A') : typed;
}

console::KeyRules key_rules() {
    return {.accepts = is_form_key, .caps_lock_letter = caps_lock_letter, .keypad = keypad};
}

int column_of(int row, int pos) {
    int col = first_value_col + pos;
    for (int sep : layout_of(row).separators) {
        if (sep != 0 && sep <= col) {
            ++col;
        }
    }
    return col;
}

Form::Form(console::Console& console, std::string version, std::vector<std::string> message_files)
    : console_(console), version_(std::move(version)), message_files_(std::move(message_files)) {}

void Form::start() {
    console_.set_key_rules(key_rules());
    console_.caps_lock_on();
    ticker_.load_messages(console_, message_files_);
    console_.set_mode_graphics();
    console_.set_color(color::yellow);
    draw_form();
    ticker::Ticker::reserve_line(console_);
    state_ = EntryState{};
    ticker_.reset_index();
}

void Form::reload_messages() {
    ticker_.load_messages(console_, message_files_);
    ticker_.reset_index();
}

void Form::draw_form() {
    console_.draw_panel(frame_panel.top_left, frame_panel.bottom_right, frame_panel.fill,
                        frame_panel.border);
    console_.locate({8, 30});
    console_.print_text("Version " + version_, true);
    for (const Panel& p : boxes) {
        console_.draw_panel(p.top_left, p.bottom_right, p.fill, p.border);
    }
    console_.locate({11, 33});
    console_.print_text("ESN Parvonite", true);
    console_.set_color(color::white);
    for (const Label& label : labels) {
        console_.locate(label.at);
        console_.print_text(label.text, true);
    }
}

int Form::run() {
    start();
    while (poll_once()) {
    }
    return 0;
}

bool Form::poll_once() {
    if (!running_) {
        return false;
    }
    // The console may wait for a key up to the message line's next step, never past it; while a
    // paste is being typed, a key a poll.
    const bool pasting = next_pasted_ < pasted_.size();
    const console::Poll poll =
        console_.poll_key(pasting ? 1 : polls_per_ticker_step - state_.poll_counter);
    if (!message_line_paused_) {
        state_.poll_counter += poll.polls;
    }
    if (state_.poll_counter >= polls_per_ticker_step) {
        state_.poll_counter = 0;
        ticker_.advance_ticker(console_);
    }
    std::string key = poll.key;
    if (key.empty() && pasting) {
        key.assign(1, pasted_[next_pasted_++]);
    }
    if (key == std::string_view(&copy_key, 1)) {
        console_.copy_to_clipboard(form_text());
    } else if (key == std::string_view(&paste_key, 1)) {
        paste();
    } else if (!key.empty() && is_form_key(key.front())) {
        handle_key(key);
    }
    return running_;
}

std::string Form::form_text() const {
    std::string text;
    for (const Label& label : labels) {
        std::string row = console_.screen_text(label.at, static_cast<int>(label.text.size()));
        // The marker stands where the next character goes, on the template digit that comes
        // back when it moves on.
        std::replace(row.begin(), row.end(), marker_code, '0');
        text += row;
        text += '\n';
    }
    return text;
}

void Form::paste() {
    // A paste while one is being typed replaces what is left of it.
    pasted_.clear();
    next_pasted_ = 0;
    for (const char ch : console_.paste_from_clipboard()) {
        if (pasted_.size() == max_pasted_keys) {
            break;
        }
        if (const char key = pasted_key(ch); key != '\0') {
            pasted_.push_back(key);
        }
    }
}

void Form::handle_key(std::string_view key) {
    const char a = key.front();
    if (a == esc_key) {
        console_.set_mode_text();
        console_.clear_screen();
        console_.print_text("Chippety do dah!", true);
        console_.end_program();
        running_ = false;
        return;
    }

    console_.play_tone(key_tone_hz(a), 0.5);

    // The marker left by the previous key gives way to the template digit.
    console_.locate({state_.row, state_.col});
    console_.set_color(color::white);
    console_.print_text("0", true);

    if (a == '+' || a == enter_key) {
        state_.row += (a == '+') ? -2 : 2;
        state_.col = first_value_col;
        state_.buffer.clear();
        if (state_.row < tacs_row) {
            state_.row = amps_row;
        } else if (state_.row > amps_row) {
            state_.row = tacs_row;
        }
    } else if (a == '-') {
        delete_last();
    }

    console_.set_color(color::green);
    console_.locate({state_.row, state_.col});
    console_.print_text(std::string(1, marker_code), true);
    console_.locate({state_.row, state_.col});

    if (is_digit_or_letter(a)) {
        console_.print_text(std::string(1, a), false);
        state_.buffer.push_back(a);
        ++state_.col;
        complete_or_separate();
    }
}

void Form::delete_last() {
    if (state_.buffer.empty()) {
        state_.col = first_value_col;
        return;
    }
    const int old_col = state_.col;
    state_.buffer.pop_back();
    const int n = static_cast<int>(state_.buffer.size());
    // Back onto the freed character's cell, over a separator if one lies between.
    state_.col = column_of(state_.row, n);

    // What stays typed, in white with its separators, as the template shows them.
    std::string shown;
    for (int col = first_value_col, i = 0; col < state_.col; ++col) {
        shown.push_back(
            is_slash_column(state_.row, col) ? '/' : state_.buffer[static_cast<std::size_t>(i++)]);
    }
    console_.set_color(color::white);
    console_.locate({state_.row, first_value_col});
    console_.print_text(shown, false);
    for (int col = state_.col + 1; col < old_col; ++col) {
        if (is_slash_column(state_.row, col)) {
            console_.locate({state_.row, col});
            console_.print_text("/", false);
        }
    }
}

void Form::complete_or_separate() {
    const RowLayout layout = layout_of(state_.row);
    if (state_.col == layout.complete_col) {
        std::string hex;
        switch (state_.row) {
        case hex_row:
            hex = state_.buffer;
            break;
        case amps_row:
            hex = esn::encode_amps_entry(state_.buffer);
            break;
        default:
            hex = esn::encode_tacs_entry(state_.buffer);
            break;
        }
        show_results(esn::decode_hex_entry(hex));
    } else if (is_slash_column(state_.row, state_.col)) {
        console_.print_text("/", false);
        ++state_.col;
    }
}

void Form::show_results(const esn::DecodedEsn& decoded) {
    state_.col = first_value_col;
    console_.set_color(color::white);
    console_.locate({amps_row, first_value_col});
    console_.print_text(decoded.m3 + "/" + decoded.s8, true);

    std::string hex = decoded.hex;
    if (esn::is_bad_hex(hex)) {
        hex = "BAD ESN!";
        console_.set_color(color::red);
        console_.play_tone(100, 5);
    }
    console_.play_tone(1000, 2);
    console_.play_tone(2000, 3);

    console_.locate({hex_row, first_value_col});
    console_.print_text(hex, true);

    console_.set_color(color::white);
    console_.locate({tacs_row, first_value_col});
    const std::string tacs = decoded.x2 + "/" + decoded.w2 + "/" + decoded.u2 + "/" + decoded.t5;
    console_.print_text(tacs, true);
    state_.buffer.clear();

    ++results_shown_;
    // The other rows of a bad ESN show the fields of its first eight hex digits, which are not
    // what was typed: only the verdict is worth saying.
    last_result_ = esn::is_bad_hex(decoded.hex) ? hex
                                                : "TACS " + tacs + ", HEX " + hex + ", AMPS " +
                                                      decoded.m3 + "/" + decoded.s8;
}

} // namespace app
