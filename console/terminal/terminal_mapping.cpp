// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/terminal/terminal_mapping.hpp"

#include "console/font.hpp"
#include "console/geometry.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace console::detail {

namespace {

// Scan codes of the PC's extended keys, plain, with Ctrl and with Alt.
struct NavKey {
    std::string_view curses_name; // the terminal library's name without its modifier digit
    unsigned char plain, ctrl, alt;
};
constexpr std::array nav_keys{
    NavKey{"UP", 72, 141, 152},  NavKey{"DN", 80, 145, 160},  NavKey{"LFT", 75, 115, 155},
    NavKey{"RIT", 77, 116, 157}, NavKey{"HOM", 71, 119, 151}, NavKey{"END", 79, 117, 159},
    NavKey{"PRV", 73, 132, 153}, NavKey{"NXT", 81, 118, 161}, NavKey{"IC", 82, 146, 162},
    NavKey{"DC", 83, 147, 163},
};

// The terminal library's own names of the same keys (unmodified, or with Shift, which the PC
// gives as the plain key) and the keypad's corners and centre.
struct NamedKey {
    std::string_view name;
    unsigned char scan_code;
};
constexpr std::array named_keys{
    NamedKey{"KEY_UP", 72},    NamedKey{"KEY_DOWN", 80},      NamedKey{"KEY_LEFT", 75},
    NamedKey{"KEY_RIGHT", 77}, NamedKey{"KEY_HOME", 71},      NamedKey{"KEY_END", 79},
    NamedKey{"KEY_PPAGE", 73}, NamedKey{"KEY_NPAGE", 81},     NamedKey{"KEY_IC", 82},
    NamedKey{"KEY_DC", 83},    NamedKey{"KEY_SR", 72},        NamedKey{"KEY_SF", 80},
    NamedKey{"KEY_SLEFT", 75}, NamedKey{"KEY_SRIGHT", 77},    NamedKey{"KEY_SHOME", 71},
    NamedKey{"KEY_SEND", 79},  NamedKey{"KEY_SPREVIOUS", 73}, NamedKey{"KEY_SNEXT", 81},
    NamedKey{"KEY_SIC", 82},   NamedKey{"KEY_SDC", 83},       NamedKey{"KEY_A1", 71},
    NamedKey{"KEY_A3", 73},    NamedKey{"KEY_B2", 76},        NamedKey{"KEY_C1", 79},
    NamedKey{"KEY_C3", 81},    NamedKey{"KEY_BTAB", 15},
};

enum class Modifier { none, shift, ctrl, alt };

// xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, and their sums plus one), which is also
// the digit in the terminal library's names such as kUP5. The PC has no combined variants, so
// Ctrl wins over Alt and Alt over Shift.
Modifier modifier_of(int param) {
    const int bits = param - 1;
    if (bits & 4) {
        return Modifier::ctrl;
    }
    if (bits & 2) {
        return Modifier::alt;
    }
    if (bits & 1) {
        return Modifier::shift;
    }
    return Modifier::none;
}

// Where a modified function key lies in the terminal library's numbering (see function_key).
int function_key_offset(Modifier modifier) {
    switch (modifier) {
    case Modifier::shift:
        return 12;
    case Modifier::ctrl:
        return 24;
    case Modifier::alt:
        return 48;
    case Modifier::none:
        break;
    }
    return 0;
}

std::string nav_key(const NavKey& key, Modifier modifier) {
    switch (modifier) {
    case Modifier::ctrl:
        return extended_key(key.ctrl);
    case Modifier::alt:
        return extended_key(key.alt);
    case Modifier::shift: // the PC gives Shift with these keys as the plain key
    case Modifier::none:
        break;
    }
    return extended_key(key.plain);
}

const NavKey* find_nav_key(std::string_view curses_name) {
    for (const auto& key : nav_keys) {
        if (key.curses_name == curses_name) {
            return &key;
        }
    }
    return nullptr;
}

// Function key n as the terminal library numbers them: F1-F12, then F13-F24 with Shift, F25-F36
// with Ctrl, F37-F48 with Ctrl and Shift, F49-F60 with Alt.
std::string function_key(int n) {
    if (n < 1 || n > 60) {
        return extended_key(unknown_scan_code);
    }
    const int group = (n - 1) / 12; // 0 plain, 1 Shift, 2 Ctrl, 3 Ctrl+Shift, 4 Alt
    const int f = (n - 1) % 12 + 1;
    // Scan codes of F1, and of F11 (F11 and F12 came later and sit elsewhere), per group.
    constexpr std::array<int, 5> f1_code{59, 84, 94, 94, 104};
    constexpr std::array<int, 5> f11_code{133, 135, 137, 137, 139};
    const auto g = static_cast<std::size_t>(group);
    const int code = f <= 10 ? f1_code[g] + f - 1 : f11_code[g] + f - 11;
    return extended_key(static_cast<unsigned char>(code));
}

std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// xterm's numbers for the keys that send CSI n ~.
std::string tilde_key(int n, Modifier modifier) {
    switch (n) {
    case 1:
    case 7:
        return nav_key(*find_nav_key("HOM"), modifier);
    case 2:
        return nav_key(*find_nav_key("IC"), modifier);
    case 3:
        return nav_key(*find_nav_key("DC"), modifier);
    case 4:
    case 8:
        return nav_key(*find_nav_key("END"), modifier);
    case 5:
        return nav_key(*find_nav_key("PRV"), modifier);
    case 6:
        return nav_key(*find_nav_key("NXT"), modifier);
    default:
        break;
    }
    // F1-F12 are 11-15, 17-21, 23, 24: the gaps are historical.
    constexpr std::array<int, 12> f_numbers{11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (std::size_t i = 0; i < f_numbers.size(); ++i) {
        if (f_numbers[i] == n) {
            return function_key(static_cast<int>(i) + 1 + function_key_offset(modifier));
        }
    }
    return extended_key(unknown_scan_code);
}

// The key of a final character shared by CSI and SS3 sequences (arrows, Home, End, F1-F4).
std::optional<std::string> final_char_key(char final, Modifier modifier) {
    std::string_view nav;
    switch (final) {
    case 'A':
        nav = "UP";
        break;
    case 'B':
        nav = "DN";
        break;
    case 'C':
        nav = "RIT";
        break;
    case 'D':
        nav = "LFT";
        break;
    case 'H':
        nav = "HOM";
        break;
    case 'F':
        nav = "END";
        break;
    case 'E':
        return extended_key(76); // keypad centre
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return function_key(final - 'P' + 1 + function_key_offset(modifier));
    default:
        return std::nullopt;
    }
    return nav_key(*find_nav_key(nav), modifier);
}

// The Alt key codes of the letters, in alphabetical order: the PC numbers them by position on
// the keyboard (Q is 16, A is 30, Z is 44).
constexpr std::array<unsigned char, 26> alt_letter_codes{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                         36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                         31, 20, 22, 47, 17, 45, 21, 44};

// Stand-ins for codes 0-31, 127 and 128-255 (see ascii_stand_in).
constexpr std::string_view stand_in_controls = " oo****.ooo????*><|!PS_|^v><L-^v";
constexpr std::string_view stand_in_high =
    // 128-175: accented letters, currency, fractions, guillemets
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
    "?!<>"
    // 176-223: shades, box drawing, blocks
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    // 224-255: Greek letters and mathematical signs
    "aBGpSsutFTOd?fen=+><?"
    "?/~o..vn2# ";
static_assert(stand_in_controls.size() == 32);
static_assert(stand_in_high.size() == 128);

} // namespace

std::string extended_key(unsigned char scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

std::string key_for_char(char32_t ch) {
    if (ch == U'\r' || ch == U'\n') {
        return "\r";
    }
    if (ch == 8 || ch == 127) {
        return "\b";
    }
    if (ch == 0) {
        return extended_key(3); // Ctrl-@ (Ctrl-Space), as the PC gives it
    }
    if (ch < 127) {
        return std::string(1, static_cast<char>(ch));
    }
    if (!is_control(ch)) {
        for (int code = 128; code < 256; ++code) {
            if (font::unicode(static_cast<unsigned char>(code)) == ch) {
                return std::string(1, static_cast<char>(code));
            }
        }
    }
    return extended_key(unknown_scan_code);
}

std::string key_for_name(std::string_view name) {
    if (name == "KEY_ENTER") {
        return "\r";
    }
    if (name == "KEY_BACKSPACE") {
        return "\b";
    }
    for (const auto& key : named_keys) {
        if (key.name == name) {
            return extended_key(key.scan_code);
        }
    }
    constexpr std::string_view f_prefix = "KEY_F(";
    if (name.starts_with(f_prefix) && name.ends_with(')')) {
        const auto n = parse_int(name.substr(f_prefix.size(), name.size() - f_prefix.size() - 1));
        return function_key(n.value_or(0));
    }
    // Extended names: 'k', the key, a modifier digit (kUP5 is Ctrl-Up, kDC3 Alt-Delete); without
    // the digit it is the key with Shift (kUP).
    if (name.size() >= 2 && name.front() == 'k') {
        const char digit = name.back();
        if (digit >= '2' && digit <= '8') {
            if (const auto* key = find_nav_key(name.substr(1, name.size() - 2))) {
                return nav_key(*key, modifier_of(digit - '0'));
            }
        } else if (const auto* key = find_nav_key(name.substr(1))) {
            return nav_key(*key, Modifier::shift);
        }
    }
    return extended_key(unknown_scan_code);
}

std::string key_for_escape_sequence(std::string_view seq) {
    if (seq.size() == 2 && seq[0] == 'O') {
        if (seq[1] == 'M') {
            return "\r"; // keypad Enter in application mode
        }
        return final_char_key(seq[1], Modifier::none).value_or(extended_key(unknown_scan_code));
    }
    if (seq.size() < 2 || seq[0] != '[') {
        return extended_key(unknown_scan_code);
    }
    const char final = seq.back();
    const auto params = seq.substr(1, seq.size() - 2);
    // Parameters "n" or "n;modifier"; anything else (private markers, more fields) is unknown.
    std::optional<int> first;
    std::optional<int> second;
    if (const auto semi = params.find(';'); semi == std::string_view::npos) {
        first = params.empty() ? std::optional<int>{1} : parse_int(params);
        second = 1;
    } else {
        first = parse_int(params.substr(0, semi));
        second = parse_int(params.substr(semi + 1));
    }
    if (!first || !second) {
        return extended_key(unknown_scan_code);
    }
    const Modifier modifier = modifier_of(*second);
    if (final == '~') {
        return tilde_key(*first, modifier);
    }
    if (final == 'Z') {
        return extended_key(15); // Shift-Tab
    }
    return final_char_key(final, modifier).value_or(extended_key(unknown_scan_code));
}

void PasteText::feed(char32_t ch) {
    constexpr std::u32string_view end = U"\x1b[201~";
    if (done_) {
        return;
    }
    if (ch == end[matched_]) {
        done_ = ++matched_ == end.size();
        return;
    }
    // What looked like the end sequence was text; the character that broke it may begin it.
    for (std::size_t i = 0; i < matched_; ++i) {
        add(end[i]);
    }
    matched_ = 0;
    if (ch == end[0]) {
        matched_ = 1;
        return;
    }
    add(ch);
}

void PasteText::add(char32_t ch) {
    if (text_.size() >= max_text) {
        return;
    }
    if (const std::string key = key_for_char(ch); key.size() == 1) {
        text_ += key;
    }
}

std::string key_for_alt_char(char32_t ch) {
    if (ch >= U'a' && ch <= U'z') {
        return extended_key(alt_letter_codes[ch - U'a']);
    }
    if (ch >= U'A' && ch <= U'Z') {
        return extended_key(alt_letter_codes[ch - U'A']);
    }
    if (ch >= U'1' && ch <= U'9') {
        return extended_key(static_cast<unsigned char>(120 + (ch - U'1')));
    }
    switch (ch) {
    case U'0':
        return extended_key(129);
    case U'-':
        return extended_key(130);
    case U'=':
        return extended_key(131);
    default:
        return extended_key(unknown_scan_code);
    }
}

void KeyDecoder::finish(std::string key, bool gave_back) {
    key_ = std::move(key);
    gave_back_ = gave_back;
    state_ = State::done;
}

void KeyDecoder::feed(const KeyInput& input) {
    using Kind = KeyInput::Kind;
    constexpr char32_t esc = 27;
    switch (state_) {
    case State::first:
        if (input.kind == Kind::character && input.ch == esc) {
            state_ = State::after_escape;
        } else if (input.kind == Kind::character) {
            finish(key_for_char(input.ch));
        } else if (input.kind == Kind::key_code) {
            finish(key_for_name(input.name));
        } else {
            finish({});
        }
        return;
    case State::after_escape:
        if (input.kind == Kind::nothing) {
            finish(std::string(1, static_cast<char>(esc)));
        } else if (input.kind == Kind::event ||
                   (input.kind == Kind::character && input.ch == esc)) {
            // Esc twice: the second one begins the next key.
            finish(std::string(1, static_cast<char>(esc)), true);
        } else if (input.kind == Kind::key_code) {
            // Alt with a key that the library knows: the PC gives the key itself.
            finish(key_for_name(input.name));
        } else if (input.ch == U'[' || input.ch == U'O') {
            sequence_.assign(1, static_cast<char>(input.ch));
            state_ = State::sequence;
        } else {
            finish(key_for_alt_char(input.ch));
        }
        return;
    case State::sequence: {
        // A sequence is printable ASCII; anything else is a key of its own that came too soon.
        const bool part = input.kind == Kind::character && input.ch >= 0x20 && input.ch < 0x7f;
        if (!part) {
            finish(key_for_escape_sequence(sequence_), input.kind != Kind::nothing);
            return;
        }
        sequence_ += static_cast<char>(input.ch);
        const bool final_byte = input.ch >= 0x40;
        if (sequence_ == "[200~") {
            paste_started_ = true;
            finish({});
        } else if (sequence_.front() == 'O' || final_byte ||
                   sequence_.size() > max_escape_sequence) {
            finish(key_for_escape_sequence(sequence_));
        }
        return;
    }
    case State::done:
        return;
    }
}

int ansi_color(int pc_color) {
    // The PC counts blue as bit 0 and red as bit 2, ANSI the other way round.
    constexpr std::array<int, 8> ansi_of_pc{0, 4, 2, 6, 1, 5, 3, 7};
    const int c = pc_color & 15;
    return ansi_of_pc[static_cast<std::size_t>(c & 7)] + (c & 8);
}

namespace {

// ANSI's light half of the eight: on these a black text reads best, on the others a grey one.
bool light_ansi(int ansi) {
    return ansi == 2 || ansi == 3 || ansi == 6 || ansi == 7;
}

bool red_pc(int pc_color) {
    return (pc_color & 7) == color::red;
}

} // namespace

TerminalColor terminal_color(int pc_fg, int pc_bg, int colors) {
    pc_fg &= 15;
    pc_bg &= 15;
    const int fg = ansi_color(pc_fg);
    const int bg = ansi_color(pc_bg);
    if (colors >= 16) {
        return {fg, bg, false, false};
    }
    const bool bright_fg = fg >= 8;
    if (colors >= 8) {
        // A bright background shows as its dark half, but dark grey has black for that half and
        // would vanish into the black around it: it becomes light grey, still apart from the
        // black panels inside it.
        const int bg8 = pc_bg == color::dark_grey ? 7 : bg & 7;
        int fg8 = fg & 7;
        bool bold = bright_fg;
        if (fg8 == bg8) {
            // The same colour for text and ground would hide the text.
            fg8 = light_ansi(bg8) ? 0 : 7;
            bold = false;
        }
        return {fg8, bg8, bold, false};
    }
    // Without colours a panel shows in reverse video, and red text, which warns, stands out
    // from whatever is around it by the opposite.
    return {7, 0, bright_fg, (pc_bg != color::black) != red_pc(pc_fg)};
}

char ascii_stand_in(unsigned char code) {
    if (code < 32) {
        return stand_in_controls[code];
    }
    if (code < 127) {
        return static_cast<char>(code);
    }
    if (code == 127) {
        return '?'; // the house
    }
    return stand_in_high[code - 128];
}

bool is_control(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7f && ch < 0xa0);
}

char32_t cell_char(unsigned char code, bool utf8) {
    if (code == 0 || code == ' ') {
        return U' ';
    }
    if (utf8) {
        const char32_t u = font::unicode(code);
        if (!is_control(u) && u <= 0x10ffff && !(u >= 0xd800 && u < 0xe000)) {
            return u;
        }
    }
    return static_cast<char32_t>(static_cast<unsigned char>(ascii_stand_in(code)));
}

} // namespace console::detail
