// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one interface through which the program reaches the machine: screen, keyboard, tones and
// file reading. Backends (window, terminal, headless) implement it over one shared screen model.

#include "console/geometry.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

// A file opened for reading, character by character. Closed when destroyed.
class InputFile {
  public:
    virtual ~InputFile() = default;
    // The next character, or nothing at the end of the file: its physical end or a Ctrl-Z (26).
    virtual std::optional<unsigned char> read_char() = 0;
};

// What one call of poll_key gave.
struct Poll {
    std::string key;
    int polls = 1;
};

// One button of an on-screen keypad: its name (on a page, the button's id is "key-" and the
// name) and the key it types.
struct KeypadButton {
    std::string_view name;
    char key;
};

// The program's own rules for its keys, which only the program defines. A console that has to
// tell the program's keys from the rest before the program sees them (a page leaves the rest to
// the browser), or that offers buttons for them, goes by these; the others deliver every key.
struct KeyRules {
    // Whether the program takes a character key, as it arrives (after Caps Lock).
    bool (*accepts)(char key) = nullptr;
    // A typed character as the console's Caps Lock delivers it, once caps_lock_on() was called.
    char (*caps_lock_letter)(char typed) = nullptr;
    // The buttons of an on-screen keypad, in the order shown; they outlive the console.
    std::span<const KeypadButton> keypad;
};

class Console {
  public:
    virtual ~Console() = default;

    // 640 x 480, 16 colours, cleared to colour 0; 80 x 30 text cells of 8 x 16 pixels; cursor (1,
    // 1).
    virtual void set_mode_graphics() = 0;
    // 80 x 25 text, light grey (7) on black, cursor (1, 1).
    virtual void set_mode_text() = 0;
    // Blank screen, cursor (1, 1).
    virtual void clear_screen() = 0;
    // Foreground colour 0-15 for later text.
    virtual void set_color(int color) = 0;
    // Rows 1-30 (1-25 in text mode), columns 1-80.
    virtual void locate(Cell cell) = 0;
    // Prints at the cursor with the current colour; a line end moves to column 1 of the next row.
    virtual void print_text(std::string_view text, bool line_end) = 0;
    // Fills top_left..bottom_right (corners included) with fill, then draws a one-pixel frame in
    // border on the rectangle one pixel larger on every side.
    virtual void draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border) = 0;
    // Cells that the program will draw in later: a console that shows only the used part of the
    // screen (a terminal smaller than the grid) makes room for them from the start. Until the
    // mode changes. A console that shows the whole grid has nothing to do.
    virtual void reserve_area(CellArea area) = 0;
    // Waits for a key, at most until max_polls (1 or more) keyboard polls of a millisecond each
    // have passed, and returns what came with the number of polls that passed, 1 to max_polls
    // (a key that is waiting returns at once, as one poll). The key is empty when none came, one
    // character for an ordinary key, two (code 0 first) for an extended key.
    virtual Poll poll_key(int max_polls) = 0;
    // Queues a tone of 37-32767 Hz; length in the PC's units (0.5 lasts 27.5 ms). Waits while the
    // queue is full.
    virtual void play_tone(int freq_hz, double length) = 0;
    // The program's rules for its keys, before the first poll. Until then a console that goes by
    // them takes no key for the program and its Caps Lock changes nothing.
    virtual void set_key_rules(const KeyRules& rules) = 0;
    // Turns on the console's own Caps Lock: typed characters go through the program's
    // caps_lock_letter from then on. The system's keyboard state is never touched.
    virtual void caps_lock_on() = 0;
    // Stops any tone and finishes the console; the text on screen stays for the user. The caller
    // returns from its loop afterwards and the program exits with code 0.
    virtual void end_program() = 0;
    // The characters shown from a cell on along its row (code page 437), at most to the row's
    // end; nothing from a console that cannot read its screen back.
    [[nodiscard]] virtual std::string screen_text(Cell from, int length) const = 0;
    // The desktop's clipboard, where the console has one, with text in code page 437 (what the
    // code page lacks is left out when pasting). Without one, copying does nothing and pasting
    // finds nothing.
    virtual void copy_to_clipboard(std::string_view text) = 0;
    [[nodiscard]] virtual std::string paste_from_clipboard() = 0;
    // Opens a regular file by name for reading; nothing when it cannot be opened or is not a
    // regular file (a folder, FIFO or device), so that reading can never hang.
    virtual std::unique_ptr<InputFile> open_file(const std::string& name) = 0;
};

} // namespace console
