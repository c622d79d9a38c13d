// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/headless_console.hpp"
#include "console/png.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using console::Cell;
using console::Duration;
using console::HeadlessConsole;
using console::Pixel;
using console::Tone;
using std::chrono::milliseconds;
namespace color = console::color;
namespace png = console::png;

TEST(HeadlessKeys, ScriptIsPolledInOrder) {
    HeadlessConsole console;
    console.push_keys("82");
    console.push_idle(2);
    console.push_extended(0x48);
    console.push_esc();
    console.push_keys("\r");
    const std::string expected[] = {"8", "2", "", "", std::string{'\0', '\x48'}, "\x1b", "\r"};
    for (const auto& key : expected) {
        EXPECT_FALSE(console.script_done());
        EXPECT_EQ(console.poll_key(1).key, key);
    }
    EXPECT_TRUE(console.script_done());
    EXPECT_EQ(console.poll_key(1).key, "") << "an exhausted script polls as idle";
    EXPECT_EQ(console.fake_clock().now(), milliseconds(8)) << "one millisecond per poll";
}

// The letter rule is the program's: the console applies whatever rule it was given, here one
// that only turns "x" into "#", once its Caps Lock is on.
console::KeyRules test_rules() {
    console::KeyRules rules;
    rules.caps_lock_letter = [](char typed) { return typed == 'x' ? '#' : typed; };
    return rules;
}

TEST(HeadlessKeys, CapsLockAppliesTheProgramsLetterRule) {
    struct Case {
        bool rules;
        bool caps;
        bool shift;
        std::string typed;
        std::string delivered;
    };
    const Case cases[] = {
        {true, false, false, "axbX9", "axbX9"},
        {true, true, false, "axbX9", "a#bX9"},
        {true, true, true, "axbX9", "AXBX9"}, // Shift first, then Caps Lock: "X" stays
        {true, false, true, "axbX9", "AXBX9"},
        {false, true, false, "axbX9", "axbX9"}, // no rule given: Caps Lock changes nothing
    };
    for (const auto& c : cases) {
        HeadlessConsole console;
        if (c.rules) {
            console.set_key_rules(test_rules());
        }
        if (c.caps) {
            console.caps_lock_on();
        }
        EXPECT_EQ(console.caps_lock(), c.caps);
        console.push_keys(c.typed, c.shift);
        std::string delivered;
        while (!console.script_done()) {
            delivered += console.poll_key(1).key;
        }
        EXPECT_EQ(delivered, c.delivered)
            << "caps " << c.caps << ", shift " << c.shift << ", typed " << c.typed;
    }
}

TEST(HeadlessKeys, CapsLockLeavesExtendedKeysAlone) {
    HeadlessConsole console;
    console.set_key_rules(test_rules());
    console.caps_lock_on();
    console.push_extended('x'); // a scan code that happens to be a letter's code
    EXPECT_EQ(console.poll_key(1).key, (std::string{'\0', 'x'}));
}

TEST(HeadlessConsoleTest, BeepInTextSoundsAShortTone) {
    HeadlessConsole console;
    console.set_mode_graphics();
    console.print_text("a\ab\a", true);
    ASSERT_EQ(console.tones().size(), 2U);
    EXPECT_EQ(console.tones()[0].freq_hz, console::beep_freq_hz);
    EXPECT_EQ(console.tones()[0].length, console::tone_duration(console::beep_length));
    EXPECT_EQ(console.dump_text(), "ab\n");
}

TEST(HeadlessConsoleTest, RecordsTonesWithTheirStart) {
    HeadlessConsole console;
    console.push_idle(5);
    for (int i = 0; i < 5; ++i) {
        (void)console.poll_key(1).key;
    }
    console.play_tone(1750, 0.5);
    console.play_tone(1000, 2);
    ASSERT_EQ(console.tones().size(), 2U);
    EXPECT_EQ(console.tones()[0], (Tone{1750, milliseconds(5), console::tone_duration(0.5)}));
    EXPECT_EQ(console.tones()[1].start, milliseconds(5) + console::tone_duration(0.5));
}

TEST(HeadlessConsoleTest, EndProgramStopsTonesAndKeepsTheScreen) {
    HeadlessConsole console;
    console.set_mode_text();
    console.clear_screen();
    console.print_text("Chippety do dah!", true);
    console.play_tone(100, 5);
    EXPECT_FALSE(console.ended());
    console.end_program();
    EXPECT_TRUE(console.ended());
    EXPECT_EQ(console.tone_stops(), 1);
    EXPECT_EQ(console.dump_text(), "Chippety do dah!\n");
}

TEST(HeadlessConsoleTest, EveryScreenOperationReportsAChange) {
    HeadlessConsole console;
    int last = console.screen_changes();
    const auto changed = [&](const char* what) {
        const bool up = console.screen_changes() == last + 1;
        last = console.screen_changes();
        return ::testing::AssertionResult(up) << what;
    };
    console.set_mode_graphics();
    EXPECT_TRUE(changed("set_mode_graphics"));
    console.set_color(3);
    EXPECT_TRUE(changed("set_color"));
    console.locate(Cell{2, 2});
    EXPECT_TRUE(changed("locate"));
    console.print_text("x", false);
    EXPECT_TRUE(changed("print_text"));
    console.draw_panel(Pixel{1, 1}, Pixel{2, 2}, 1, 2);
    EXPECT_TRUE(changed("draw_panel"));
    console.clear_screen();
    EXPECT_TRUE(changed("clear_screen"));
    console.set_mode_text();
    EXPECT_TRUE(changed("set_mode_text"));
    console.play_tone(440, 1);
    (void)console.poll_key(1).key;
    EXPECT_EQ(console.screen_changes(), last) << "tones and keys leave the screen alone";
}

// A small screen with what the form is made of: a framed panel, text in two colours and the
// cursor marker.
void render_sample(HeadlessConsole& console) {
    console.set_mode_graphics();
    console.draw_panel(Pixel{180, 150}, Pixel{440, 290}, color::dark_grey, color::white);
    console.draw_panel(Pixel{220, 220}, Pixel{355, 240}, color::black, color::light_red);
    console.set_color(color::yellow);
    console.locate(Cell{11, 33});
    console.print_text("ESN Parvonite", true);
    console.set_color(color::white);
    console.locate(Cell{15, 29});
    console.print_text("HEX ESN:00000000", true);
    console.set_color(color::green);
    console.locate(Cell{15, 37});
    console.print_text("\x01", true);
}

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(PARVONITE_CONSOLE_FIXTURES) / name;
}

TEST(HeadlessRender, TextDumpOfTheSample) {
    HeadlessConsole console;
    render_sample(console);
    const std::string blank(10, '\n');
    EXPECT_EQ(console.dump_text(), blank + std::string(32, ' ') + "ESN Parvonite\n\n\n\n" +
                                       std::string(28, ' ') +
                                       "HEX ESN:\u263A"
                                       "0000000\n");
    EXPECT_EQ(console::dump_colors(console.screen()),
              blank + std::string(32, ' ') + "eee eeeeeeeee\n\n\n\n" + std::string(28, ' ') +
                  "fff ffff2fffffff\n");
}

// Set PARVONITE_UPDATE_FIXTURES=1 to write the fixture anew from the current rendering.
TEST(HeadlessRender, PngOfTheSample) {
    test_support::TempDir dir;
    HeadlessConsole console;
    render_sample(console);
    console.write_png(dir / "sample.png");
    const auto image = png::read_rgb(dir / "sample.png");
    ASSERT_EQ(image.width_px, 640);
    ASSERT_EQ(image.height_px, 480);

    const auto& pc = console::palette();
    struct Probe {
        const char* what;
        Pixel p;
        int color;
    };
    const Probe probes[] = {
        {"outside the form", {10, 10}, color::black},
        {"frame fill, top-left corner", {180, 150}, color::dark_grey},
        {"frame fill, bottom-right corner", {440, 290}, color::dark_grey},
        {"frame border", {179, 149}, color::white},
        {"frame border, bottom-right", {441, 291}, color::white},
        {"hex box border", {219, 219}, color::light_red},
        {"hex box fill", {225, 243 - 4}, color::black},
        // Title row 11 spans y 160-175; 'E' in column 33 starts at x 256 and its top bar is on
        // glyph row 2.
        {"title letter", {256, 162}, color::yellow},
        {"title cell around the glyph", {263, 160}, color::black},
        // The smiley in column 37 (x 288) of row 15 (y 224): its outline starts on glyph row 2.
        {"smiley outline", {289, 226}, color::green},
        {"smiley eye", {290, 228}, color::green},
        {"inside the smiley", {289, 228}, color::black},
        // "HEX" in white: the left stem of 'H' in column 29 (x 224).
        {"white letter", {224, 228}, color::white},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(image.at(probe.p), pc[static_cast<std::size_t>(probe.color)]) << probe.what;
    }
    EXPECT_EQ(image, png::to_rgb(console.screen())) << "every pixel as in the framebuffer";

    const auto expected_path = fixture("headless_sample.png");
    if (std::getenv("PARVONITE_UPDATE_FIXTURES") != nullptr) {
        console.write_png(expected_path);
        GTEST_SKIP() << "fixture written to " << expected_path;
    }
    ASSERT_TRUE(std::filesystem::exists(expected_path))
        << "missing fixture " << expected_path << "; run with PARVONITE_UPDATE_FIXTURES=1";
    const bool same = png::read_rgb(expected_path) == image;
    if (!same) {
        auto actual = expected_path;
        actual.replace_extension(".actual.png");
        console.write_png(actual);
        ADD_FAILURE() << "rendering differs from " << expected_path << "; actual written to "
                      << actual;
    }
}

} // namespace
