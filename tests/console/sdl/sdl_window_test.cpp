// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The window backend: its key table, opening without a display, and the real window on a private
// X server, compared pixel for pixel with the headless console's picture of the same screen.

#include "console/headless_console.hpp"
#include "console/sdl/sdl_demo_screen.hpp"
#include "console/sdl/sdl_keys.hpp"
#include "console/sdl/sdl_window.hpp"
#include "console/sdl/window_placement.hpp"
#include "console/sdl_x11_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace {

using console::testing::differing_pixels;
using console::testing::letterboxed;
using console::testing::Process;
using console::testing::read_file;
using console::testing::Xvfb;
using std::chrono::milliseconds;
using test_support::TempDir;
using namespace std::string_literals;

// Checks the window backend at two levels. The key, text and placement functions are pure, so
// tables of inputs and expected results cover them without a window. The DemoWindow tests run the
// real program on a private X server: start brings up the server, the program and the window id
// that the other helpers use, so it has to succeed before they are called. The expected picture
// comes from the same draw_demo and show_key calls on a headless console, enlarged by letterboxed
// where the window is larger, and screenshots are retried until one matches it.
std::string printable(const std::string& key) {
    std::string out;
    for (const char ch : key) {
        out += "\\x" + std::to_string(static_cast<unsigned char>(ch));
    }
    return "\"" + out + "\"";
}

TEST(SdlKeys, KeyPressesBecomePollKeyStrings) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        bool text_follows;
        std::string expected;
    };
    // Keys without a character are expected as a zero byte and a second byte, Up as 00 48. The s
    // suffix matters there: without it the string would be built from a C string and end at the
    // zero. An empty result means that the press itself delivers nothing, either because its text
    // arrives separately or because the key has no meaning here.
    const Case cases[] = {
        {"Enter", SDLK_RETURN, KMOD_NONE, false, "\r"},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, false, "\r"},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, false, "\x1b"},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, false, "\b"},
        {"Tab", SDLK_TAB, KMOD_NONE, false, "\t"},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, false, "\0\x0f"s},
        {"a letter: text follows", SDLK_a, KMOD_NONE, true, ""},
        {"a letter: text still to come", SDLK_a, KMOD_NONE, false, ""},
        {"Shift+digit", SDLK_5, KMOD_LSHIFT, true, ""},
        {"Up", SDLK_UP, KMOD_NONE, false, "\0H"s},
        {"Down", SDLK_DOWN, KMOD_NONE, false, "\0P"s},
        {"Left", SDLK_LEFT, KMOD_NONE, false, "\0K"s},
        {"Right", SDLK_RIGHT, KMOD_NONE, false, "\0M"s},
        {"Home", SDLK_HOME, KMOD_NONE, false, "\0G"s},
        {"Delete", SDLK_DELETE, KMOD_NONE, false, "\0S"s},
        {"F1", SDLK_F1, KMOD_NONE, false, "\0;"s},
        {"F10", SDLK_F10, KMOD_NONE, false, "\0D"s},
        {"F12", SDLK_F12, KMOD_NONE, false, "\0\x86"s},
        {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, false, "\0H"s},
        {"keypad 5 without Num Lock", SDLK_KP_5, KMOD_NONE, false, "\0L"s},
        {"keypad 8 with Num Lock", SDLK_KP_8, KMOD_NUM, true, ""},
        {"keypad minus", SDLK_KP_MINUS, KMOD_NONE, true, ""},
        {"Ctrl+C", SDLK_c, KMOD_LCTRL, false, "\x03"},
        {"Ctrl+Z", SDLK_z, KMOD_RCTRL, false, "\x1a"},
        {"Alt+A", SDLK_a, KMOD_LALT, false, "\0\x1e"s},
        {"Alt+A, its text following", SDLK_a, KMOD_LALT, true, "\0\x1e"s},
        {"Alt+M", SDLK_m, KMOD_LALT, false, "\0\x32"s},
        {"Alt+1", SDLK_1, KMOD_LALT, false, "\0\x78"s},
        {"Alt+0", SDLK_0, KMOD_LALT, false, "\0\x81"s},
        {"AltGr+Q typing @", SDLK_q, KMOD_RALT, true, ""},
        {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, false, ""},
        {"Caps Lock", SDLK_CAPSLOCK, KMOD_NONE, false, ""},
        {"a key the PC lacks", SDLK_AUDIOPLAY, KMOD_NONE, false, ""},
    };
    for (const Case& c : cases) {
        // text_follows decides between two sources of the same key. Keypad 8 with Num Lock must
        // give nothing here, or the digit would arrive twice, while Alt+A must give its code even
        // when text follows.
        const std::string got = console::detail::key_down(c.key, c.mod, c.text_follows);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << printable(got);
    }
}

// The keys that toggle full screen, the right Alt as the left: X servers do not all tell a fake
// right Alt from the left, so the table is checked here rather than through a server.
TEST(SdlKeys, F11AndEitherAltWithEnterToggleFullScreen) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        bool toggles;
    };
    // Shift and Num Lock make no difference to F11, but Alt or Ctrl turns it into another key.
    // Enter needs an Alt, left or right, and Ctrl or GUI beside it cancels the toggle.
    const Case cases[] = {
        {"F11", SDLK_F11, KMOD_NONE, true},
        {"F11 with Num Lock", SDLK_F11, KMOD_NUM, true},
        {"Shift+F11", SDLK_F11, KMOD_LSHIFT, true},
        {"Alt+F11", SDLK_F11, KMOD_LALT, false},
        {"Ctrl+F11", SDLK_F11, KMOD_RCTRL, false},
        {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, true},
        {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, true},
        {"right Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, true},
        {"left Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, true},
        {"Enter", SDLK_RETURN, KMOD_NONE, false},
        {"Ctrl+Alt+Enter", SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, false},
        {"GUI+Alt+Enter", SDLK_RETURN, KMOD_RALT | KMOD_LGUI, false},
        {"Alt+A", SDLK_a, KMOD_LALT, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console::detail::toggles_full_screen(c.key, c.mod), c.toggles) << c.name;
    }
}

// Each character becomes one byte of the code page: C3 A9 is U+00E9, which is 82 there. What the
// page lacks is dropped, and broken bytes are skipped without losing the good ones after them, so
// C3 followed by z still types z.
TEST(SdlKeys, TypedTextBecomesCodePage437) {
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"ASCII", "a", "a"},
        {"several at once", "5+B", "5+B"},
        {"e acute", "\xc3\xa9", "\x82"},
        {"u umlaut", "\xc3\xbc", "\x81"},
        {"pound sign", "\xc2\xa3", "\x9c"},
        {"box drawing", "\xe2\x95\x94", "\xc9"},
        {"euro sign, not in the code page", "\xe2\x82\xac", ""},
        {"an emoji", "\xf0\x9f\x98\x80", ""},
        {"control character", "\x7f", ""},
        {"cut short", "a\xc3", "a"},
        {"stray continuation byte", "\x80z", "z"},
        {"lead byte without its continuation", "\xc3z", "z"},
        // Only well-formed UTF-8 types: an overlong "A" or a surrogate is no character.
        {"overlong form", "\xc1\x81z", "z"},
        {"surrogate", "\xed\xa0\x80z", "z"},
    };
    for (const auto& c : cases) {
        const std::string got = console::detail::typed_text(c.utf8);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << printable(got);
    }
}

namespace wp = console::detail;

TEST(WindowPlacement, TheLargestWholeScaleThatFitsCentred) {
    struct Case {
        const char* what;
        int window_w, window_h, screen_w, screen_h;
        wp::Placement expected;
    };
    // The expected values are the scale, the left and top of the picture in the window, and the
    // first and one past the last enlarged column that is visible. For 1300 x 1000, 1300 / 640 and
    // 1000 / 480 both give 2, and the spare 20 and 40 pixels are halved to 10 and 20. At 600 x 400
    // no whole scale fits, so scale 1 stays and the offsets go negative: (600 - 640) / 2 = -20,
    // which leaves columns 20 up to 620, just the 600 the window has.
    for (const Case& c : std::vector<Case>{
             {"the screen's own size", 640, 480, 640, 480, {1, 0, 0, 0, 640}},
             {"twice its size", 1280, 960, 640, 480, {2, 0, 0, 0, 1280}},
             {"a little more than twice", 1300, 1000, 640, 480, {2, 10, 20, 0, 1280}},
             {"wide: the height decides", 2000, 960, 640, 480, {2, 360, 0, 0, 1280}},
             {"text mode's 400 rows", 640, 480, 640, 400, {1, 0, 40, 0, 640}},
             {"smaller: its middle at scale 1", 600, 400, 640, 480, {1, -20, -40, 20, 620}},
         }) {
        EXPECT_EQ(wp::place(c.window_w, c.window_h, c.screen_w, c.screen_h), c.expected) << c.what;
    }
}

// Rows are half open, the first changed row and one past the last, and band turns them into a
// rectangle of the window. The two are checked one after the other because a redraw limited to too
// few rows would leave old pixels on the window.
TEST(WindowPlacement, OnlyTheRowsThatChangedAreDrawnAndSent) {
    constexpr int width = 4;
    const std::vector<std::uint8_t> shown(width * 5, 0);
    // Each call starts from a fresh copy of the shown picture, so changes from one check do not
    // leak into the next.
    const auto changed = [&](std::initializer_list<int> rows) {
        std::vector<std::uint8_t> now = shown;
        for (const int y : rows) {
            // Row 1 changes index 1 * 4 + 3 = 7. A comparison that stopped short of a row's end
            // would miss it.
            now[static_cast<std::size_t>(y * width + width - 1)] = 7; // a row's last pixel
        }
        return wp::changed_rows(now, shown, width);
    };
    // With nothing changed the range has to be empty, but where it lies is left open, so the two
    // ends are compared with each other and not with fixed numbers.
    EXPECT_EQ(changed({}).first, changed({}).last) << "nothing changed";
    EXPECT_EQ(changed({0}), (wp::Rows{0, 1}));
    EXPECT_EQ(changed({4}), (wp::Rows{4, 5}));
    EXPECT_EQ(changed({1, 3}), (wp::Rows{1, 4})) << "the unchanged row between goes too";

    // Rows 1 to 3 at twice the size, 10 pixels down: 12 to 18 of the window, or what is inside.
    const wp::Placement twice{2, 5, 10, 0, 8};
    // The top is 10 + 1 * 2 = 12 and the height (4 - 1) * 2 = 6; left and width come from the
    // placement unchanged.
    EXPECT_EQ(wp::band(twice, {1, 4}, 100), (wp::Band{5, 12, 8, 6}));
    // A window 15 pixels high cuts the same band off after 15 - 12 = 3 rows.
    EXPECT_EQ(wp::band(twice, {1, 4}, 15), (wp::Band{5, 12, 8, 3}));
    const wp::Placement above{1, 0, -10, 0, 4}; // a window smaller than the screen
    // Five rows from -10 end at -5, above the window. The top is raised to 0, which makes the
    // height -5 - 0 = -5, so a caller has to take a height below 1 as nothing to draw.
    EXPECT_EQ(wp::band(above, {0, 5}, 100), (wp::Band{0, 0, 4, -5})) << "nothing inside";
}

// Sets environment variables for one test and puts them back afterwards.
class EnvOverride {
  public:
    // A null value removes the variable, which is not the same as setting it to an empty string;
    // the display test needs both. The name is kept as a pointer, so it has to outlive this
    // object, as a string literal does.
    EnvOverride(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because the text getenv points to may be gone
        // once setenv or unsetenv has run.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    // A copy would restore the variable a second time, perhaps after another override had begun.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    // Puts back the old value, or removes the variable if there was none before.
    ~EnvOverride() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable was not set at all, which keeps that apart from a variable set to an
    // empty string.
    std::optional<std::string> old_;
};

TEST(OpenWindowConsole, FailsClearlyWithoutADisplay) {
    struct Case {
        const char* name;
        const char* display;
        const char* wayland;
        const char* error_mentions;
    };
    // Empty variables count as unset. When a server was named but cannot be reached, the message
    // has to quote the variables that were set and leave out the others: the third case expects no
    // word of WAYLAND_DISPLAY.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"both empty", "", "", "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"no server on the display", ":64999", nullptr,
         "cannot open the display (DISPLAY=:64999): "},
        {"neither server there", ":64999", "parvonite-test-absent",
         "cannot open the display (DISPLAY=:64999, WAYLAND_DISPLAY=parvonite-test-absent): "},
    };
    for (const Case& c : cases) {
        // The overrides are named objects so that they last until the end of the loop body. They
        // are then undone in reverse order, and the next case starts from the environment the test
        // was run in.
        const EnvOverride display("DISPLAY", c.display);
        const EnvOverride wayland("WAYLAND_DISPLAY", c.wayland);
        // A driver chosen in the environment, such as SDL's dummy one, could open without any
        // display and the expected failure would not come.
        const EnvOverride driver("SDL_VIDEODRIVER", nullptr);
        console::FakeClock clock;
        console::SilentSink sink;
        std::string error;
        const auto con = console::open_window_console(clock, sink, error);
        EXPECT_EQ(con, nullptr) << c.name;
        // The table holds the message up to the colon. The reason after it is not compared, as it
        // can differ between systems.
        EXPECT_NE(error.find(c.error_mentions), std::string::npos) << c.name << ": " << error;
    }
}

// The demo program on a private X server.
class DemoWindow : public ::testing::Test {
  protected:
    // The limit for each single wait, not for a test. Waits end as soon as their condition holds,
    // so a generous limit costs time only on failure.
    static constexpr milliseconds wait_limit{10000};

    // Starts the server, then the window manager if asked for, then the program, since each needs
    // the one before. An ASSERT in here only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. It can run again in one test once program_
    // and xvfb_ have been reset.
    void start(int screen_width_px, int screen_height_px, bool window_manager = false) {
        xvfb_ = std::make_unique<Xvfb>(screen_width_px, screen_height_px, dir_.path());
        ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start: " << read_file(dir_ / "xvfb.err");
        // Started before the program, so that the window is managed from the moment it appears.
        if (window_manager) {
            ASSERT_TRUE(xvfb_->start_window_manager(wait_limit))
                << "the window manager did not start: " << read_file(dir_ / "wm.err");
        }
        auto env = xvfb_->env();
        // SDL's dummy audio driver lets the program run on machines without sound hardware.
        env["SDL_AUDIODRIVER"] = "dummy";
        program_ = std::make_unique<Process>(std::vector<std::string>{PARVONITE_WINDOW_DEMO},
                                             test_support::Launch{.env = env,
                                                                  .dir = dir_.path(),
                                                                  .out = dir_ / "demo.out",
                                                                  .err = dir_ / "demo.err"});
        // Finding the title shows that the window is up, not that it is drawn yet;
        // expect_window_shows waits for the drawing.
        const auto found = xvfb_->find_window(console::WindowConsole::title, wait_limit);
        ASSERT_TRUE(found.has_value()) << "no window titled " << console::WindowConsole::title
                                       << "; the program said: " << read_file(dir_ / "demo.err");
        window_ = *found;
    }

    // The headless console's picture of the demo after these keys.
    static console::png::RgbImage expected_screen(const std::vector<std::string>& keys) {
        // Repeats what the program does with its own counter: the i-th key is shown at index i,
        // which settles its place and colour. The keys therefore have to be listed in the order
        // they were sent.
        console::HeadlessConsole con;
        console::testing::draw_demo(con);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            console::testing::show_key(con, static_cast<int>(i), keys[i]);
        }
        return console::png::to_rgb(con.screen());
    }

    // Takes screenshots until one shows the expected picture; on failure the last one and the
    // expected picture are kept as PNGs beside the build.
    void expect_window_shows(const console::png::RgbImage& expected, const std::string& label) {
        std::optional<console::png::RgbImage> shot;
        const auto until = std::chrono::steady_clock::now() + wait_limit;
        // Takes at least one screenshot, and more as long as the program may still be drawing or
        // the server resizing.
        do {
            shot = xvfb_->screenshot(window_);
            // A picture of another size counts as different too, so a window that has not reached
            // its new size is simply tried again.
            if (shot && differing_pixels(*shot, expected) == 0) {
                return;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        // shot holds the last attempt alone, so this also fails when an earlier screenshot worked
        // but the last did not.
        ASSERT_TRUE(shot.has_value()) << label << ": xwd took no screenshot";
        // The label is part of the file name, so labels within one test have to differ or a later
        // failure overwrites the pictures of an earlier one.
        const std::string stem = std::string(PARVONITE_TEST_OUTPUT) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + label;
        console::testing::write_rgb_png(stem + ".actual.png", *shot);
        console::testing::write_rgb_png(stem + ".expected.png", expected);
        ADD_FAILURE() << label << ": the window (" << shot->width_px << "x" << shot->height_px
                      << ") differs from the expected picture (" << expected.width_px << "x"
                      << expected.height_px << ") in " << differing_pixels(*shot, expected)
                      << " pixels; see " << stem << ".actual.png";
    }

    // Ends a test by closing the window and not by a key. The program returns 0 from its Esc
    // branch alone, 1 if no window opens and 3 when its time is up, so a 0 here shows that closing
    // reached it as Esc.
    void expect_farewell_after_close() {
        ASSERT_TRUE(xvfb_->request_close(window_));
        const auto code = program_->wait(wait_limit);
        ASSERT_TRUE(code.has_value()) << "the program did not end after the window was closed";
        EXPECT_EQ(*code, 0) << read_file(dir_ / "demo.err");
        EXPECT_EQ(read_file(dir_ / "demo.out"),
                  std::string(console::testing::demo_farewell) + "\n");
    }

    // Declared first and so destroyed last: the server and the program have their output files in
    // it.
    TempDir dir_;
    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<Process> program_; // destroyed before the server
    // The X window id as decimal text, the form xdotool prints and takes.
    std::string window_;

    // Runs after a failed ASSERT too. The program goes first because it is a client of the server.
    void TearDown() override {
        program_.reset();
        xvfb_.reset();
    }
};

TEST_F(DemoWindow, ShowsTheScreenTwiceItsSizeAndDeliversKeys) {
    // 1600 x 1200 has room for 1280 x 960, so the window is expected to open at twice the screen's
    // size.
    ASSERT_NO_FATAL_FAILURE(start(1600, 1200));
    expect_window_shows(letterboxed(expected_screen({}), 2, 1280, 960), "start");

    // Each xdotool argument list, and what poll_key should deliver for it. Letters come through
    // the console's Caps Lock: upper case, with Shift as without.
    const std::vector<std::pair<std::vector<std::string>, std::string>> keys{
        {{"type", "a"}, "A"},        {{"key", "shift+b"}, "B"},
        {{"type", "5+"}, "5"},       {{}, "+"},
        {{"key", "Return"}, "\r"},   {{"key", "KP_Enter"}, "\r"},
        {{"key", "Up"}, "\0H"s},     {{"key", "F1"}, "\0;"s},
        {{"key", "ctrl+c"}, "\x03"}, {{"key", "alt+a"}, "\0\x1e"s},
        {{"key", "Tab"}, "\t"},
    };
    std::vector<std::string> delivered;
    // A row without arguments stands for a further key of the command before it: typing "5+" once
    // delivers 5 and then +, and each takes a place of its own on the screen.
    for (const auto& [args, key] : keys) {
        if (!args.empty()) {
            ASSERT_TRUE(xvfb_->xdotool(window_, args));
        }
        delivered.push_back(key);
    }
    // The keys are checked together at the end. A lost, doubled or swapped key moves those after
    // it to other places, so the one comparison finds it.
    expect_window_shows(letterboxed(expected_screen(delivered), 2, 1280, 960), "keys");
    expect_farewell_after_close();
}

// A desktop that has not room for twice the screen both ways, a wide but short one too, gets
// the window at the screen's own size.
TEST_F(DemoWindow, SmallDesktopShowsTheScreenAtItsSize) {
    // Each desktop rules out 1280 x 960 in its own way: 1024 x 768 is too small both ways, 1366 x
    // 768 too low and 1200 x 1000 too narrow.
    for (const auto& [width_px, height_px] :
         std::vector<std::pair<int, int>>{{1024, 768}, {1366, 768}, {1200, 1000}}) {
        const std::string size = std::to_string(width_px) + " x " + std::to_string(height_px);
        ASSERT_NO_FATAL_FAILURE(start(width_px, height_px)) << size;
        // The expected picture is used without letterboxed: at scale 1 the window is exactly as
        // large as the screen and has no bars.
        expect_window_shows(expected_screen({}), "start-" + std::to_string(width_px));
        ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
        const auto code = program_->wait(wait_limit);
        ASSERT_TRUE(code.has_value()) << "Esc did not end the program, " << size;
        EXPECT_EQ(*code, 0) << size;
        EXPECT_EQ(read_file(dir_ / "demo.out"), std::string(console::testing::demo_farewell) + "\n")
            << size;
        // Cleared in the order TearDown uses, so that start can make a new server and program for
        // the next size.
        program_.reset();
        xvfb_.reset();
    }
}

// The window offers the desktop its icon in every size that is installed for the desktop, the
// very pictures: read here as RGB by the other reader, the icon being opaque throughout.
TEST_F(DemoWindow, OffersItsIconInEveryInstalledSize) {
    ASSERT_NO_FATAL_FAILURE(start(1024, 768));
    std::optional<std::vector<console::testing::WindowIcon>> icons;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    // The window can be found before its icon is set. window_icons gives an empty list while the
    // property is absent, so both that and a failed read are tried again until the limit.
    while ((!(icons = xvfb_->window_icons(window_)) || icons->empty()) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(icons.has_value()) << "_NET_WM_ICON is not a list of sizes and pixels";
    // The order counts as well: the icons are compared by position, smallest first.
    const std::vector<int> sizes{16, 24, 32, 48, 64, 128, 256, 512};
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(icons->size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const console::testing::WindowIcon& icon = (*icons)[i];
        const int n = sizes[i];
        ASSERT_EQ(icon.width_px, n);
        ASSERT_EQ(icon.height_px, n);
        const std::string file = std::string(PARVONITE_ICON_DIR) + "/" + std::to_string(n) + "x" +
                                 std::to_string(n) + "/apps/parvonite.png";
        const console::png::RgbImage installed = console::png::read_rgb(file);
        // The size has to match before the pixels are compared, since the loop indexes the file's
        // pixels by the icon's count.
        ASSERT_EQ(installed.width_px, n) << file;
        ASSERT_EQ(installed.height_px, n) << file;
        long differing = 0;
        for (std::size_t p = 0; p < icon.argb.size(); ++p) {
            const std::uint32_t v = icon.argb[p];
            // The casts keep the low eight bits of each shift: FF112233 gives 11, 22 and 33.
            const console::Rgb rgb{static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
            // A pixel that is not fully opaque counts as differing even if its colour agrees, as
            // the file's picture is read without alpha.
            differing += (v >> 24 != 0xFF || !(rgb == installed.pixels[p])) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << n << " px: pixels that differ from " << file;
    }
    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    EXPECT_TRUE(program_->wait(wait_limit).has_value());
}

// Full screen needs a window manager: without one the X window keeps its size.
TEST_F(DemoWindow, F11AndAltEnterToggleFullScreenAndBackToTheSizeBefore) {
    // 2000 x 1500 fits the screen three times, 1920 x 1440, with bars of 40 and 30 pixels. The
    // window itself opens at twice the size, so the two states cannot be mistaken for each other.
    ASSERT_NO_FATAL_FAILURE(start(2000, 1500, true));
    const auto screen = expected_screen({}); // neither key reaches the program
    expect_window_shows(letterboxed(screen, 2, 1280, 960), "window");
    // Each key is pressed twice, in and out again, so the next one starts from the window. Waiting
    // for the picture between presses keeps the second from arriving before the first has taken
    // effect.
    for (const std::string key : {"F11", "alt+Return", "alt+KP_Enter"}) {
        ASSERT_TRUE(xvfb_->xdotool(window_, {"key", key}));
        // The desktop's size, at the largest whole scale that fits it: three times, centred.
        expect_window_shows(letterboxed(screen, 3, 2000, 1500), key + "-full");
        ASSERT_TRUE(xvfb_->xdotool(window_, {"key", key}));
        expect_window_shows(letterboxed(screen, 2, 1280, 960), key + "-back");
    }
    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "F11"}));
    // Esc is sent once full screen is really showing; otherwise it might end the program while
    // still in the window.
    expect_window_shows(letterboxed(screen, 3, 2000, 1500), "full-before-esc");
    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    const auto code = program_->wait(wait_limit);
    ASSERT_TRUE(code.has_value()) << "Esc did not end the program in full screen";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_file(dir_ / "demo.out"), std::string(console::testing::demo_farewell) + "\n");
}

TEST_F(DemoWindow, ResizingKeepsTheAspectAndWholePixels) {
    ASSERT_NO_FATAL_FAILURE(start(2200, 1600));
    const auto screen = expected_screen({});
    // The scale is the smaller of the two whole quotients: 2000 x 1000 gives 3 and 2, so 2, with
    // bars of 360 at the sides and 20 above and below. The sizes go up and then back to 640 x 480,
    // so shrinking is covered as well as growing.
    const struct {
        int width_px, height_px, scale;
    } sizes[] = {
        {1000, 900, 1},  // too small for twice: once, centred
        {1400, 1000, 2}, // twice, with bars on all sides
        {2000, 1000, 2}, // the height limits it
        {1920, 1440, 3}, {640, 480, 1},
    };
    for (const auto& s : sizes) {
        const std::string label = std::to_string(s.width_px) + "x" + std::to_string(s.height_px);
        // At the top left, so that no part of the window lies off the screen.
        ASSERT_TRUE(
            xvfb_->xdotool(window_, {"windowmove", window_, "0", "0", "windowsize", window_,
                                     std::to_string(s.width_px), std::to_string(s.height_px)}));
        expect_window_shows(letterboxed(screen, s.scale, s.width_px, s.height_px), label);
    }
    expect_farewell_after_close();
}

} // namespace
