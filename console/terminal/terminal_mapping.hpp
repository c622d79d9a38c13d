// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the terminal backend translates between the PC and a terminal: keys into poll_key's form,
// PC colours into terminal colours, and character codes into what is safe to show. Pure
// functions without terminal calls, so that every table can be tested on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console::detail {

// An extended key: code 0, then the PC keyboard's scan code.
std::string extended_key(unsigned char scan_code);
// A key that the PC keyboard has no code for still arrives extended, so that no caller mistakes
// it for an ordinary key.
inline constexpr unsigned char unknown_scan_code = 0;

// A character that the terminal delivered, in poll_key's form: CR and LF give Enter (13), BS and
// DEL give Backspace (8), other controls their own code (Ctrl-A is 1, as on the PC), printable
// ASCII itself, a character of code page 437 its code there, anything else an extended key.
std::string key_for_char(char32_t ch);

// A key that the terminal library decoded, by the name it gives that key ("KEY_UP", "KEY_F(5)",
// "kUP5" for Ctrl-Up): the PC's extended key, Enter or Backspace.
std::string key_for_name(std::string_view name);

// The characters following an Esc that the terminal library could not decode ("[1~", "OP",
// "[1;5C"): a terminal's escape sequence for a key is always an extended key, never Esc.
std::string key_for_escape_sequence(std::string_view seq);

// Alt with a character, which a terminal sends as Esc and the character: the PC's Alt key code.
std::string key_for_alt_char(char32_t ch);

// The text of a bracketed paste, fed a character at a time after its start until done(): the
// characters that are one byte in key_for_char's form (printable ASCII and code page 437 as
// themselves, a line end as Enter, Esc and other controls as their codes), at most max_text of
// them; what does not fit, and keys that have no byte, are left out. An end sequence cut off by
// something else is text.
class PasteText {
  public:
    static constexpr std::size_t max_text = 64 * 1024;

    void feed(char32_t ch);
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    void add(char32_t ch);

    std::string text_;
    std::size_t matched_ = 0; // characters of the end sequence seen so far
    bool done_ = false;
};

// One read of the terminal library.
struct KeyInput {
    enum class Kind : std::uint8_t {
        nothing,   // no input came within the wait
        character, // a character
        key_code,  // a key that the library decoded itself, by the name it gives it
        event,     // no key (a resize): it ends a key, and the console handles it
    };
    Kind kind = Kind::nothing;
    char32_t ch = 0;       // a character
    std::string_view name; // a key code's name ("KEY_UP", "kUP5")
};

// How long a read waits for the rest of an escape sequence before it counts as ended.
inline constexpr int escape_delay_ms = 25;
// The longest escape sequence read for a key the terminal library does not know, after its
// "[" or "O"; what follows a longer one is read as keys of its own.
inline constexpr std::size_t max_escape_sequence = 16;

// Turns the library's reads into one PC key: the first read, and after an Esc the reads that
// make it Alt with a character or a key's escape sequence that the library did not know. Esc is
// the key only for an Esc that nothing joins. A read that cannot belong to the key ends it and
// is given back, to be the first read of the next key; no read is used twice or lost.
class KeyDecoder {
  public:
    // How long the next read may wait, in milliseconds; only while !done().
    [[nodiscard]] int wait_ms() const {
        return state_ == State::after_escape ? 0 : escape_delay_ms;
    }
    void feed(const KeyInput& input);
    [[nodiscard]] bool done() const { return state_ == State::done; }
    // The read just fed ended the key without being part of it.
    [[nodiscard]] bool gave_back() const { return gave_back_; }
    // The key in poll_key's form once done(); empty when the reads gave none (nothing, an event,
    // the start of a paste).
    [[nodiscard]] const std::string& key() const { return key_; }
    // The reads were the start of a bracketed paste ("\x1b[200~"), no key: the characters up to
    // the end of the paste are pasted text (PasteText), not keys.
    [[nodiscard]] bool paste_started() const { return paste_started_; }

  private:
    enum class State : std::uint8_t { first, after_escape, sequence, done };

    void finish(std::string key, bool gave_back = false);

    State state_ = State::first;
    std::string sequence_; // from its "[" or "O"
    std::string key_;
    bool gave_back_ = false;
    bool paste_started_ = false;
};

// PC colour index 0-15 to the index of the same colour among a terminal's 16 ANSI colours (PC 1
// blue is ANSI 4, PC 4 red is ANSI 1, the bright half keeps its offset of 8).
int ansi_color(int pc_color);

// What a terminal with the given number of colours shows for a PC foreground and background
// (0 colours: a monochrome terminal, or colours turned off). With 16 or more, the colours
// themselves. With 8, every PC colour as its ANSI half and bold for the bright half, except that
// a dark grey ground is light grey (so that a grey panel stays apart from black) and a text that
// would get its ground's colour is black on a light ground and grey on a dark one. Without
// colours, bold for the bright half and reverse video for a panel, the other way round for red
// text, which is then marked on any ground.
struct TerminalColor {
    int fg = 7;           // ANSI index; meaningless without colours
    int bg = 0;           // ANSI index; meaningless without colours
    bool bold = false;    // a bright foreground on a terminal of 8 colours, or without colours
    bool reverse = false; // only without colours
    friend constexpr bool operator==(TerminalColor, TerminalColor) = default;
};
TerminalColor terminal_color(int pc_fg, int pc_bg, int colors);

// A printable ASCII character (32-126) that stands in for a code-page-437 character where the
// terminal cannot show Unicode: ASCII as itself, letters with accents as the letter, box
// drawing as '|', '-' and '+', the faces as 'o'.
char ascii_stand_in(unsigned char code);

// True for C0 and C1 control characters and DEL: never to be written as a cell's character.
bool is_control(char32_t ch);

// The character that a cell holding the code shows: a space for 0 and 32, else the font's
// Unicode character, or the ASCII stand-in without UTF-8 or where the font has only a control.
char32_t cell_char(unsigned char code, bool utf8);

} // namespace console::detail
