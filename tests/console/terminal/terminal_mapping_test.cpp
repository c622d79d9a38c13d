// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/font.hpp"
#include "console/terminal/terminal_mapping.hpp"
#include "esn/text.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace td = console::detail;

namespace {

// The key form the tests expect for a key without a character: a zero byte, then the scan code.
// The braces pick the constructor that takes a list of characters, so the leading zero is kept;
// built from a C string, the key would end before its first byte. ext(72) is two bytes long, and
// codes shows it as "0 72".
std::string ext(unsigned char scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

// Shows a key's codes in a failure message: "0 72" rather than an unreadable string.
std::string codes(const std::string& key) {
    // An empty key gives an empty text, which differs from the "0" that a single zero byte gives,
    // so a missing key cannot pass for one.
    std::string out;
    for (const char ch : key) {
        if (!out.empty()) {
            out += ' ';
        }
        // The cast comes first because char may be signed: byte 130 would otherwise show as -126.
        out += std::to_string(static_cast<unsigned char>(ch));
    }
    return out;
}

// The expected key is a std::string, not a C string, because an extended key begins with a zero
// byte and its length has to survive.
struct CharCase {
    const char* what;
    char32_t ch;
    std::string key;
};

// Control characters stay single bytes except 0, which would clash with the zero byte that opens
// an extended key and so becomes extended 3. A character beyond ASCII comes out as its code page
// 437 byte, or as the unknown extended key if the page lacks it.
TEST(TerminalKeys, CharactersBecomeOrdinaryKeysAsOnThePc) {
    const CharCase cases[] = {
        {"CR is Enter", U'\r', "\r"},
        {"LF is Enter", U'\n', "\r"},
        {"BS is Backspace", 8, "\b"},
        {"DEL is Backspace", 127, "\b"},
        {"Tab", U'\t', "\t"},
        {"Ctrl-A", 1, "\x01"},
        {"Ctrl-Z", 26, "\x1a"},
        {"Esc", 27, "\x1b"},
        {"Ctrl-@ is extended 3", 0, ext(3)},
        {"space", U' ', " "},
        {"digit", U'7', "7"},
        {"plus", U'+', "+"},
        {"minus", U'-', "-"},
        {"lower-case letter", U'a', "a"},
        {"upper-case letter", U'F', "F"},
        {"tilde", U'~', "~"},
        {"e acute is code 130", U'\u00e9', "\x82"},
        {"u umlaut is code 129", U'\u00fc', "\x81"},
        {"full block is code 219", U'\u2588', "\xdb"},
        {"no code-page-437 character", U'\u20ac', ext(td::unknown_scan_code)},
        {"C1 control", 0x9b, ext(td::unknown_scan_code)},
        {"emoji", U'\U0001F600', ext(td::unknown_scan_code)},
    };
    for (const auto& c : cases) {
        // Both sides go through codes, so a mismatch prints as numbers although many of these keys
        // are control characters.
        EXPECT_EQ(codes(td::key_for_char(c.ch)), codes(c.key)) << c.what;
    }
}

// The name is whatever the test feeds: a key name, an escape sequence without its Esc, or a single
// character pressed with Alt.
struct NameCase {
    std::string_view name;
    std::string key;
};

// Key names arrive in two styles: KEY_ names, and k names whose last digit is the modifier, 2 for
// Shift, 3 for Alt, 5 for Ctrl and 7 for Ctrl-Alt. Shifted cursor keys lose their Shift, and a
// name that fits neither style, the empty one included, gives the unknown key rather than an empty
// string.
TEST(TerminalKeys, NamedKeysBecomeThePcsKeys) {
    // KEY_F numbers run in blocks of twelve: 1-12 plain, 13-24 Shift, 25-36 Ctrl, 49-60 Alt.
    // KEY_F(58) is thus 58 - 48 = F10 with Alt, code 104 + 9 = 113. F11 and F12 do not continue
    // the run of the first ten, so the rows sit on both sides of that edge; 61 lies past the last
    // block.
    const NameCase cases[] = {
        {"KEY_ENTER", "\r"},
        {"KEY_BACKSPACE", "\b"},
        {"KEY_UP", ext(72)},
        {"KEY_DOWN", ext(80)},
        {"KEY_LEFT", ext(75)},
        {"KEY_RIGHT", ext(77)},
        {"KEY_HOME", ext(71)},
        {"KEY_END", ext(79)},
        {"KEY_PPAGE", ext(73)},
        {"KEY_NPAGE", ext(81)},
        {"KEY_IC", ext(82)},
        {"KEY_DC", ext(83)},
        {"KEY_B2", ext(76)},
        {"KEY_A1", ext(71)},
        {"KEY_C3", ext(81)},
        {"KEY_BTAB", ext(15)},
        {"KEY_SR", ext(72)},
        {"KEY_SLEFT", ext(75)},
        {"KEY_SDC", ext(83)},
        {"KEY_F(1)", ext(59)},
        {"KEY_F(10)", ext(68)},
        {"KEY_F(11)", ext(133)},
        {"KEY_F(12)", ext(134)},
        {"KEY_F(13)", ext(84)},  // Shift-F1
        {"KEY_F(22)", ext(93)},  // Shift-F10
        {"KEY_F(24)", ext(136)}, // Shift-F12
        {"KEY_F(25)", ext(94)},  // Ctrl-F1
        {"KEY_F(36)", ext(138)}, // Ctrl-F12
        {"KEY_F(49)", ext(104)}, // Alt-F1
        {"KEY_F(58)", ext(113)}, // Alt-F10
        {"KEY_F(60)", ext(140)}, // Alt-F12
        {"KEY_F(61)", ext(td::unknown_scan_code)},
        {"KEY_F(x)", ext(td::unknown_scan_code)},
        {"kUP5", ext(141)},  // Ctrl-Up
        {"kDN5", ext(145)},  // Ctrl-Down
        {"kLFT5", ext(115)}, // Ctrl-Left
        {"kRIT5", ext(116)}, // Ctrl-Right
        {"kHOM5", ext(119)}, // Ctrl-Home
        {"kEND5", ext(117)}, // Ctrl-End
        {"kPRV5", ext(132)}, // Ctrl-PgUp
        {"kNXT5", ext(118)}, // Ctrl-PgDn
        {"kDC5", ext(147)},  // Ctrl-Delete
        {"kUP3", ext(152)},  // Alt-Up
        {"kLFT3", ext(155)}, // Alt-Left
        {"kIC3", ext(162)},  // Alt-Insert
        {"kRIT2", ext(77)},  // Shift-Right is Right
        {"kUP", ext(72)},    // Shift-Up is Up
        {"kHOM7", ext(119)}, // Ctrl-Alt-Home: Ctrl wins
        {"kFOO5", ext(td::unknown_scan_code)},
        {"KEY_MOUSE", ext(td::unknown_scan_code)},
        {"", ext(td::unknown_scan_code)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codes(td::key_for_name(c.name)), codes(c.key)) << c.name;
    }
}

// The sequences are given without their leading Esc, as key_for_escape_sequence takes them. A
// number before the tilde names the key and one after the semicolon the modifier: "[15;2~" is F5
// with Shift, 84 + 4 = 88. Malformed or unfinished sequences, even the empty one, must still give
// the unknown key.
TEST(TerminalKeys, EscapeSequencesOfKeysAreExtendedKeysNeverEsc) {
    const NameCase cases[] = {
        {"[A", ext(72)},
        {"[B", ext(80)},
        {"[C", ext(77)},
        {"[D", ext(75)},
        {"[H", ext(71)},
        {"[F", ext(79)},
        {"[E", ext(76)},
        {"OA", ext(72)},
        {"OH", ext(71)},
        {"OF", ext(79)},
        {"OP", ext(59)},
        {"OS", ext(62)},
        {"OM", "\r"},
        {"[1~", ext(71)},
        {"[7~", ext(71)},
        {"[2~", ext(82)},
        {"[3~", ext(83)},
        {"[4~", ext(79)},
        {"[5~", ext(73)},
        {"[6~", ext(81)},
        {"[11~", ext(59)},
        {"[15~", ext(63)},
        {"[17~", ext(64)},
        {"[21~", ext(68)},
        {"[23~", ext(133)},
        {"[24~", ext(134)},
        {"[1;5A", ext(141)},
        {"[1;5C", ext(116)},
        {"[1;3D", ext(155)},
        {"[1;2B", ext(80)},
        {"[3;5~", ext(147)},
        {"[5;3~", ext(153)},
        {"[15;2~", ext(88)},  // Shift-F5
        {"[15;5~", ext(98)},  // Ctrl-F5
        {"[24;3~", ext(140)}, // Alt-F12
        {"[1;2P", ext(84)},   // Shift-F1
        {"[1;5P", ext(94)},   // Ctrl-F1
        {"[Z", ext(15)},
        {"[99~", ext(td::unknown_scan_code)},
        {"[?1;2c", ext(td::unknown_scan_code)},
        {"[1;2;3A", ext(td::unknown_scan_code)},
        {"[", ext(td::unknown_scan_code)},
        {"O", ext(td::unknown_scan_code)},
        {"Ox", ext(td::unknown_scan_code)},
        {"", ext(td::unknown_scan_code)},
    };
    for (const auto& c : cases) {
        const std::string key = td::key_for_escape_sequence(c.name);
        EXPECT_EQ(codes(key), codes(c.key)) << "Esc " << c.name;
        // This holds apart from the table: a sequence read as a bare Esc would act as the Esc key,
        // which the user did not press.
        EXPECT_NE(key, "\x1b") << "Esc " << c.name;
    }
}

// A bracketed paste: its start is a sign of its own, its text runs to the end sequence, which
// counts only whole; the text keeps what is one byte for the PC, a line end as Enter.
TEST(TerminalPaste, TextRunsToTheEndSequenceAndKeepsWhatIsOneByte) {
    // The near misses differ from the start sequence by one digit, one digit more or one fewer, so
    // the number must match as a whole and not by its beginning.
    for (const auto& [sequence, starts] : std::vector<std::pair<std::string_view, bool>>{
             {"[200~", true}, {"[201~", false}, {"[2000~", false}, {"[20~", false}}) {
        td::KeyDecoder decoder;
        // The decoder gets the Esc as an ordinary first character; the sequence then follows one
        // character per read, as a terminal delivers it.
        decoder.feed({td::KeyInput::Kind::character, 27, {}});
        for (const char c : sequence) {
            decoder.feed({td::KeyInput::Kind::character, static_cast<char32_t>(c), {}});
        }
        EXPECT_TRUE(decoder.done()) << sequence;
        EXPECT_EQ(decoder.paste_started(), starts) << sequence;
        // A paste start and a key exclude each other: the start leaves the key empty, and each
        // other sequence here gives some key.
        EXPECT_EQ(decoder.key().empty(), starts) << sequence;
    }
    // What is fed begins after the start sequence, and done tells whether the end sequence has
    // come in whole.
    struct Case {
        const char* name;
        std::u32string fed;
        std::string text;
        bool done;
    };
    // Characters that may begin the end sequence are held back: "abc" with an unfinished end gives
    // just "abc". Once a character breaks the match, the held ones return to the text, and an Esc
    // that breaks it can itself open the real end. Two literals are split after \x1b because a
    // following c would be read as another hex digit.
    const Case cases[] = {
        {"plain", U"82bc614e\x1b[201~", "82bc614e", true},
        {"line ends and Esc",
         U"a\nb\r\x1b"
         U"c\x1b[201~",
         "a\rb\r\x1b"
         "c",
         true},
        {"an end cut off is text", U"\x1b[20x\x1b[201y\x1b[201~", "\x1b[20x\x1b[201y", true},
        {"an end after a cut one", U"\x1b[2\x1b[201~", "\x1b[2", true},
        {"code page 437", U"\u00e9\u2554\x1b[201~", "\x82\xc9", true},
        {"no byte: left out", U"\u20ac\U0001F600x\x1b[201~", "x", true},
        {"not ended", U"abc\x1b[201", "abc", false},
        {"nothing after the end", U"a\x1b[201~bc", "a", true},
    };
    for (const auto& c : cases) {
        td::PasteText paste;
        // Feeding goes on past the end sequence on purpose: in the last row "bc" arrives after it
        // and must not be added to the text.
        for (const char32_t ch : c.fed) {
            paste.feed(ch);
        }
        EXPECT_EQ(paste.text(), c.text) << c.name;
        EXPECT_EQ(paste.done(), c.done) << c.name;
    }
    // Ten characters more than the limit: the text stops growing at max_text and the surplus is
    // dropped, so a huge paste cannot use up memory.
    td::PasteText long_paste;
    for (std::size_t i = 0; i < td::PasteText::max_text + 10; ++i) {
        long_paste.feed(U'1');
    }
    EXPECT_EQ(long_paste.text().size(), td::PasteText::max_text);
}

TEST(TerminalKeys, AltLettersFollowThePcKeyboardRows) {
    // The PC numbers its keys by position: the top letter row from 16, the middle from 30,
    // the bottom from 44.
    const struct {
        // The letters stand in keyboard order, not alphabetical order, because the index in the
        // row is added to the row's first code.
        std::string_view letters;
        unsigned char first_code;
    } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.letters.size(); ++i) {
            const char letter = row.letters[i];
            // For x, index 1 in the bottom row, this is 44 + 1 = 45, the code that the decoder
            // test expects for Alt-X.
            const auto code = static_cast<unsigned char>(row.first_code + i);
            EXPECT_EQ(codes(td::key_for_alt_char(static_cast<char32_t>(letter))), codes(ext(code)))
                << "Alt-" << letter;
            // The capital, reached by the fixed distance between the cases in ASCII, must give the
            // same code, as the PC reports the key's position and not its letter.
            EXPECT_EQ(codes(td::key_for_alt_char(static_cast<char32_t>(letter - 'a' + 'A'))),
                      codes(ext(code)))
                << "Alt-" << static_cast<char>(letter - 'a' + 'A');
        }
    }
    // The digit row also goes by position: 1 to 9 take 120 to 128, and 0 comes after 9 with 129.
    // The exclamation mark has no Alt code of its own here and gives the unknown key.
    const NameCase others[] = {
        {"1", ext(120)}, {"9", ext(128)}, {"0", ext(129)},
        {"-", ext(130)}, {"=", ext(131)}, {"!", ext(td::unknown_scan_code)},
    };
    for (const auto& c : others) {
        EXPECT_EQ(codes(td::key_for_alt_char(static_cast<char32_t>(c.name[0]))), codes(c.key))
            << "Alt-" << c.name;
    }
}

// Reads as the terminal library gives them: a character, a key it decoded, an event, or nothing
// within the wait.
td::KeyInput chr(char32_t ch) {
    return {td::KeyInput::Kind::character, ch, {}};
}
td::KeyInput code(std::string_view name) {
    return {td::KeyInput::Kind::key_code, 0, name};
}
// A default KeyInput stands for a wait that ran out. It is what ends a lone Esc or a sequence cut
// short.
const td::KeyInput nothing{};
const td::KeyInput resize{td::KeyInput::Kind::event, 0, {}};

// One read per code point: the text is UTF-32 so that an accented letter is a single read and not
// several bytes.
std::vector<td::KeyInput> chars(std::u32string_view text) {
    std::vector<td::KeyInput> inputs;
    for (const char32_t ch : text) {
        inputs.push_back(chr(ch));
    }
    return inputs;
}

// The keys that the reads give, one decoder after another as the console runs them: a read
// given back is read again as the next key's first. An event shows as "event"; each key as
// its codes. Reads after the last are nothing.
std::vector<std::string> decode(const std::vector<td::KeyInput>& inputs) {
    std::vector<std::string> keys;
    // Index of the read to feed next. It moves on only when the decoder keeps the read, so one
    // given back becomes the first of the next decoder.
    std::size_t next = 0;
    // Each turn gives one entry in keys. The loop ends only if a decoder keeps at least its first
    // read; one that gave that back would leave next where it is for good.
    while (next < inputs.size()) {
        // Taken before feeding, since next moves on below. Only an event that comes first counts:
        // for Esc and a resize, the first decoder gives the resize back and shows "27", and the
        // second starts on it and shows "event".
        const bool event = inputs[next].kind == td::KeyInput::Kind::event;
        td::KeyDecoder decoder;
        do {
            // Past the last read the decoder is fed nothing, so an input that ends in the middle
            // of a key still finishes: a single Esc with no read after it comes out as "27".
            decoder.feed(next < inputs.size() ? inputs[next] : nothing);
            if (!decoder.gave_back()) {
                ++next;
            }
        } while (!decoder.done());
        keys.push_back(event ? "event" : codes(decoder.key()));
    }
    return keys;
}

// Each string in keys is one whole key: "0 72" is a single extended key, while "13" and "53" in a
// row are two keys.
struct DecodeCase {
    const char* what;
    std::vector<td::KeyInput> inputs;
    std::vector<std::string> keys;
};

// Joins runs of characters with reads that are not characters, such as a wait that ran out, which
// chars cannot express.
std::vector<td::KeyInput> concat(std::initializer_list<std::vector<td::KeyInput>> parts) {
    std::vector<td::KeyInput> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(TerminalKeyDecoder, JoinsEscWithWhatFollowsAndGivesBackWhatCannotBelong) {
    // Written out rather than built from unknown_scan_code, so these cases also fix that code at
    // 0.
    const std::string unknown = "0 0";
    // A read that cannot belong to the sequence ends it as the unknown key and is then read
    // afresh: Esc [ 1 Enter 5 gives the unknown key, 13 and 53, so the Enter is not lost and the 5
    // does not join the broken sequence. The length is bounded too: in the last row the final 1
    // and the tilde come out as keys of their own, 49 and 126.
    const DecodeCase cases[] = {
        {"a character", chars(U"a"), {"97"}},
        {"a key the library decoded", {code("KEY_F(5)")}, {"0 63"}},
        {"a lone Esc", {chr(27), nothing}, {"27"}},
        {"Esc at the end of the reads", {chr(27)}, {"27"}},
        {"Esc twice", {chr(27), chr(27), nothing}, {"27", "27"}},
        {"Esc, then a resize", {chr(27), resize}, {"27", "event"}},
        {"Alt-X", chars(U"\x1bx"), {"0 45"}},
        {"Alt with a decoded key is the key", {chr(27), code("KEY_UP")}, {"0 72"}},
        {"CSI arrow", chars(U"\x1b[A"), {"0 72"}},
        {"CSI with a modifier", chars(U"\x1b[1;5C"), {"0 116"}},
        {"CSI tilde", chars(U"\x1b[3~"), {"0 83"}},
        {"SS3 F1", chars(U"\x1bOP"), {"0 59"}},
        {"SS3 keypad Enter", chars(U"\x1bOM"), {"13"}},
        {"a sequence cut short", concat({chars(U"\x1b[1"), {nothing}}), {unknown}},
        {"Enter inside a sequence is Enter", chars(U"\x1b[1\r5"), {unknown, "13", "53"}},
        {"Esc inside a sequence begins the next key",
         concat({chars(U"\x1b[1\x1b"), {nothing}}),
         {unknown, "27"}},
        {"a decoded key inside a sequence", {chr(27), chr('['), code("KEY_UP")}, {unknown, "0 72"}},
        {"a resize inside a sequence", {chr(27), chr('O'), resize}, {unknown, "event"}},
        {"a character beyond ASCII inside a sequence", chars(U"\x1b[\u00e9"), {unknown, "130"}},
        {"a sequence too long: the rest are keys",
         chars(U"\x1b[1;1;1;1;1;1;1;1;1~"),
         {unknown, "49", "126"}},
    };
    for (const auto& c : cases) {
        // The whole lists are compared, so a key too many or too few fails as well as a wrong one.
        EXPECT_EQ(decode(c.inputs), c.keys) << c.what;
    }
}

TEST(TerminalKeyDecoder, WaitsOnlyForWhatIsAlreadyThereAfterEscAndLongerInASequence) {
    td::KeyDecoder decoder;
    decoder.feed(chr(27));
    // An assertion that stops the test, because the wait means something only while the decoder
    // still wants a read.
    ASSERT_FALSE(decoder.done());
    EXPECT_EQ(decoder.wait_ms(), 0) << "the library has waited for the sequences it knows";
    // With the bracket a sequence has surely begun and its rest may still be on the way, so the
    // decoder now allows a real delay. Waiting that long after a bare Esc would make the Esc key
    // slow.
    decoder.feed(chr('['));
    EXPECT_EQ(decoder.wait_ms(), td::escape_delay_ms);
}

// The two orders differ in which bit is red and which is blue: the PC has blue as 1 and red as 4,
// ANSI the reverse, while green (2) and bright (8) agree. Light red is 8 + 4 = 12 on the PC and 8
// + 1 = 9 in ANSI.
TEST(TerminalColors, PcColoursMapToTheSameAnsiColours) {
    const struct {
        const char* name;
        int pc;
        int ansi;
    } cases[] = {
        {"black", 0, 0},         {"blue", 1, 4},
        {"green", 2, 2},         {"cyan", 3, 6},
        {"red", 4, 1},           {"magenta", 5, 5},
        {"brown", 6, 3},         {"light grey", 7, 7},
        {"dark grey", 8, 8},     {"light blue", 9, 12},
        {"light green", 10, 10}, {"light cyan", 11, 14},
        {"light red", 12, 9},    {"light magenta", 13, 13},
        {"yellow", 14, 11},      {"white", 15, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(td::ansi_color(c.pc), c.ansi) << c.name;
    }
}

TEST(TerminalColors, FewerColoursDegradeToBoldAndReverse) {
    using TC = td::TerminalColor;
    // The first two numbers are PC colours, and those in the expected value are ANSI colours,
    // followed by bold and reverse. In 8 colours a bright text becomes its plain colour in bold:
    // yellow, PC 14, is ANSI 11, so 3 with bold. Dark grey without its bright bit would be black,
    // so as a ground it becomes light grey, 7. White on it would then be 7 on 7 and turns to plain
    // black.
    const struct {
        const char* what;
        int fg, bg, colors;
        TC expected;
    } cases[] = {
        {"16 colours: yellow on dark grey", 14, 8, 16, TC{11, 8, false, false}},
        {"256 colours as 16", 12, 1, 256, TC{9, 4, false, false}},
        {"8 colours: yellow is bold brown", 14, 0, 8, TC{3, 0, true, false}},
        {"8 colours: white is bold light grey", 15, 0, 8, TC{7, 0, true, false}},
        {"8 colours: light grey stays plain", 7, 0, 8, TC{7, 0, false, false}},
        {"8 colours: red on blue", 4, 1, 8, TC{1, 4, false, false}},
        {"8 colours: red on black stays red", 4, 0, 8, TC{1, 0, false, false}},
        {"8 colours: light red is bold red", 12, 0, 8, TC{1, 0, true, false}},
        {"8 colours: a dark grey panel is light grey", 0, 8, 8, TC{0, 7, false, false}},
        {"8 colours: white on dark grey turns black", 15, 8, 8, TC{0, 7, false, false}},
        {"8 colours: yellow on dark grey", 14, 8, 8, TC{3, 7, true, false}},
        {"8 colours: black text on black turns grey", 0, 0, 8, TC{7, 0, false, false}},
        {"8 colours: dark grey text on black turns grey", 8, 0, 8, TC{7, 0, false, false}},
        {"8 colours: light blue panel is blue", 15, 9, 8, TC{7, 4, true, false}},
        {"8 colours: cyan on light cyan turns black", 3, 11, 8, TC{0, 6, false, false}},
        {"no colours: white on a panel", 15, 8, 0, TC{7, 0, true, true}},
        {"no colours: grey on black", 7, 0, 2, TC{7, 0, false, false}},
        {"no colours: red on black is reversed", 4, 0, 0, TC{7, 0, false, true}},
        {"no colours: light red on a panel is not", 12, 8, 0, TC{7, 0, true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(td::terminal_color(c.fg, c.bg, c.colors), c.expected) << c.what;
    }
}

// Over every pair of PC colours: in 8 colours no text takes its ground's colour and every
// coloured ground stays apart from black; without colours red text is marked on any ground.
TEST(TerminalColors, EightColoursKeepTextsReadableAndPanelsApartFromBlack) {
    for (int bg = 0; bg < 16; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            const td::TerminalColor eight = td::terminal_color(fg, bg, 8);
            EXPECT_NE(eight.fg, eight.bg) << "PC " << fg << " on " << bg;
            // Brightness has to be carried by bold, since a terminal with 8 colours has no colour
            // numbers above 7.
            EXPECT_LT(eight.fg, 8) << "PC " << fg << " on " << bg;
            // Holds both ways: black stays black, and no other ground turns into it, dark grey
            // included.
            EXPECT_EQ(eight.bg == 0, bg == 0) << "PC " << fg << " on " << bg;
            const td::TerminalColor mono = td::terminal_color(fg, bg, 0);
            const bool red = fg == 4 || fg == 12;
            const bool panel = bg != 0;
            // Exactly one of the two reverses a cell. On black, red text is the reversed part; on
            // a panel the ground is already reversed, so red text is marked by being left
            // unreversed.
            EXPECT_EQ(mono.reverse, red != panel) << "PC " << fg << " on " << bg;
        }
    }
    // Red stays red wherever the form shows "BAD ESN!" and on the other grounds it may meet.
    for (const int bg : {0, 8}) {
        // The grounds become 0 and 7, neither of which is red's 1, so the rule that moves a text
        // off its ground's colour has no cause to replace the red.
        EXPECT_EQ(td::terminal_color(4, bg, 8).fg, 1) << "red on " << bg;
    }
}

TEST(TerminalGlyphs, AsciiStandInsArePrintableAscii) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int code = 0; code < 256; ++code) {
        const char ch = td::ascii_stand_in(static_cast<unsigned char>(code));
        EXPECT_GE(ch, ' ') << "code " << code;
        EXPECT_LE(ch, '~') << "code " << code;
        // The range stops at 126: 127 is a control character in ASCII, and the table below expects
        // a question mark for it.
        if (code >= 32 && code <= 126) {
            EXPECT_EQ(ch, static_cast<char>(code)) << "printable ASCII shows as itself: " << code;
        }
    }
    const struct {
        int code;
        char ch;
    } cases[] = {
        {0, ' '},   {1, 'o'},   {2, 'o'},   {7, '.'},   {24, '^'},  {25, 'v'},  {26, '>'},
        {27, '<'},  {127, '?'}, {128, 'C'}, {130, 'e'}, {142, 'A'}, {154, 'U'}, {156, 'L'},
        {164, 'n'}, {176, '#'}, {179, '|'}, {186, '|'}, {191, '+'}, {196, '-'}, {197, '+'},
        {201, '+'}, {205, '-'}, {218, '+'}, {219, '#'}, {223, '#'}, {224, 'a'}, {225, 'B'},
        {227, 'p'}, {248, 'o'}, {253, '2'}, {254, '#'}, {255, ' '},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(td::ascii_stand_in(static_cast<unsigned char>(c.code)), c.ch)
            << "code " << c.code;
    }
}

// A control character in a cell would make the terminal act instead of drawing, so both modes are
// run over all 256 codes.
TEST(TerminalGlyphs, NoCellEverShowsAControlCharacter) {
    for (const bool utf8 : {true, false}) {
        for (int code = 0; code < 256; ++code) {
            const char32_t ch = td::cell_char(static_cast<unsigned char>(code), utf8);
            EXPECT_FALSE(td::is_control(ch)) << "code " << code << (utf8 ? " in UTF-8" : "");
            if (!utf8) {
                // Together with the check above this leaves 0x20 to 0x7e, the printable ASCII
                // characters.
                EXPECT_LT(ch, 0x7fU) << "code " << code << " without UTF-8";
            }
        }
    }
}

TEST(TerminalGlyphs, CellsShowTheFontsCharacterOrTheStandIn) {
    // Codes below 32 are glyphs on the PC, so 27 must show an arrow and not reach the terminal as
    // Esc. Code 0 is blank in both modes.
    const struct {
        const char* what;
        int code;
        bool utf8;
        char32_t ch;
    } cases[] = {
        {"code 0 is blank", 0, true, U' '},
        {"code 0 is blank without UTF-8", 0, false, U' '},
        {"space", 32, true, U' '},
        {"smiley", 1, true, U'\u263a'},
        {"smiley without UTF-8", 1, false, U'o'},
        {"Esc's glyph, an arrow", 27, true, U'\u2190'},
        {"Esc's glyph without UTF-8", 27, false, U'<'},
        {"letter", 'A', true, U'A'},
        {"e acute", 130, true, U'\u00e9'},
        {"box corner", 201, true, U'\u2554'},
        {"box corner without UTF-8", 201, false, U'+'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            static_cast<std::uint32_t>(td::cell_char(static_cast<unsigned char>(c.code), c.utf8)),
            static_cast<std::uint32_t>(c.ch))
            << c.what;
    }
    // Codes 0 and 32 are left out, as the table above already holds them to a blank whatever the
    // font names for them.
    for (int code = 1; code < 256; ++code) {
        if (code == 32) {
            continue;
        }
        const char32_t font_char = console::font::unicode(static_cast<unsigned char>(code));
        // Where the font itself names a control character, the cell must show something else, as
        // the test before this one demands, so equality cannot be asked for.
        if (!td::is_control(font_char)) {
            EXPECT_EQ(td::cell_char(static_cast<unsigned char>(code), true), font_char)
                << "code " << code << " shows the font's character";
        }
    }
}

TEST(TerminalGlyphs, ControlCharactersAreRecognised) {
    // The values sit on the edges of the two control ranges, 0 to 0x1f and 0x7f to 0x9f. The
    // second takes in 0x9b, which some terminals obey as the one-character form of Esc and a
    // bracket.
    const struct {
        char32_t ch;
        bool control;
    } cases[] = {
        {0, true},    {0x1b, true}, {0x1f, true}, {0x20, false}, {0x7e, false}, {0x7f, true},
        {0x80, true}, {0x9b, true}, {0x9f, true}, {0xa0, false}, {0xe9, false}, {0x263a, false},
    };
    for (const auto& c : cases) {
        // The cast makes the message print the code point as a hexadecimal number.
        EXPECT_EQ(td::is_control(c.ch), c.control)
            << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
    }
}

TEST(TerminalGlyphs, Utf8EncodingOfEachLength) {
    // One character for each length from one to four bytes. For e acute, 0xe9, the upper bits
    // 00011 go into 0xc3 and the lower six, 101001, into 0xa9.
    const struct {
        char32_t ch;
        std::string_view bytes;
    } cases[] = {
        {U'A', "A"},
        {U'\u00e9', "\xc3\xa9"},
        {U'\u263a', "\xe2\x98\xba"},
        {U'\U0001F600', "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        // The string starts with an x to show that the bytes are added at the end and what was
        // there stays.
        std::string out = "x";
        esn::append_utf8(out, c.ch);
        std::string expected = "x";
        expected += c.bytes;
        EXPECT_EQ(out, expected) << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
    }
}

} // namespace
