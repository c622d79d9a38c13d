// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The form: start-up, the entry loop and the result display.

#include "console/console.hpp"
#include "esn/notations.hpp"
#include "ticker/ticker.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Rows of the form, top to bottom.
inline constexpr int tacs_row = 13;
inline constexpr int hex_row = 15;
inline constexpr int amps_row = 17;
// Every row's value begins here, right after its label.
inline constexpr int first_value_col = 37;
// The most keys one paste types, more than the three rows take; the rest of a paste is dropped,
// so that a large clipboard cannot keep the form typing for hours.
inline constexpr std::size_t max_pasted_keys = 64;
// Keyboard polls between two steps of the message line.
inline constexpr int polls_per_ticker_step = 2000;

struct EntryState {
    int row = hex_row;
    int col = first_value_col;
    std::string buffer; // what was typed on the row, without separators
    int poll_counter = 0;
};

// The keys the form takes: Enter, Esc, "+", "-", the digits and the hex letters in upper case
// (Caps Lock is on while the form runs). Ctrl+C and Ctrl+V, which copy and paste, come apart.
[[nodiscard]] bool is_form_key(char key);
// The form's Caps Lock: every letter in upper case, with Shift or without (the user cannot see
// this Caps Lock, and expects Shift+B to give "B" as well); other characters as they are.
[[nodiscard]] char caps_lock_letter(char typed);
// The buttons of a keypad beside the form: every key the form takes.
inline constexpr std::array<console::KeypadButton, 20> keypad{{
    {"1", '1'}, {"2", '2'}, {"3", '3'},    {"4", '4'},     {"5", '5'},    {"6", '6'},  {"7", '7'},
    {"8", '8'}, {"9", '9'}, {"0", '0'},    {"a", 'A'},     {"b", 'B'},    {"c", 'C'},  {"d", 'D'},
    {"e", 'E'}, {"f", 'F'}, {"plus", '+'}, {"minus", '-'}, {"enter", 13}, {"esc", 27},
}};
// The three, as the form hands them to its console.
[[nodiscard]] console::KeyRules key_rules();

// The screen column of the buffer position pos (0-based) on a row: the separators of the AMPS and
// TACS rows take columns but no buffer positions.
[[nodiscard]] int column_of(int row, int pos);

class Form {
  public:
    // The message file is the first of message_files that opens (see ticker::Ticker).
    Form(console::Console& console, std::string version,
         std::vector<std::string> message_files = {std::string(ticker::message_file_name)});

    // Caps Lock, the message file, the form; the entry state and the message line set to begin.
    void start();
    // The message file read again and the message line set to begin with it, for a console whose
    // file comes in only after start() has drawn the form (a page's, over the network). Before
    // the first poll_once(), nothing of the earlier list has shown.
    void reload_messages();
    // One pass of the entry loop: one keyboard poll and what it leads to. False once Esc has
    // ended the program.
    bool poll_once();
    // start() and then the entry loop until Esc; the program's exit code.
    int run();

    [[nodiscard]] const EntryState& state() const { return state_; }
    // The three rows as they stand on the form, top to bottom, each with its label and a line
    // end: what Ctrl+C copies.
    [[nodiscard]] std::string form_text() const;
    // How many conversions have shown their results, and what the last one said in words: the
    // three notations, or "BAD ESN!" alone when a typed field did not fit. For a page to
    // announce each result once.
    [[nodiscard]] int results_shown() const { return results_shown_; }
    [[nodiscard]] const std::string& last_result() const { return last_result_; }
    // Holds the message line where it stands, or lets it go on, as a user may ask: moving text
    // that cannot be stopped keeps some from reading the rest of the page.
    void pause_message_line(bool paused) { message_line_paused_ = paused; }

  private:
    void draw_form();
    void handle_key(std::string_view key);
    void delete_last();
    void complete_or_separate();
    void show_results(const esn::DecodedEsn& decoded);
    void paste();

    console::Console& console_;
    std::string version_;
    std::vector<std::string> message_files_;
    ticker::Ticker ticker_;
    EntryState state_;
    // Pasted keys not yet typed, and the next of them.
    std::string pasted_;
    std::size_t next_pasted_ = 0;
    bool running_ = true;
    bool message_line_paused_ = false;
    int results_shown_ = 0;
    std::string last_result_;
};

} // namespace app
