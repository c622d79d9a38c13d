// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/form_driver.hpp"
#include "console/png.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace app::testing {
namespace {

namespace fs = std::filesystem;

TEST(StartupScreenTest, HoldsTheFormAndNothingElse) {
    FormDriver form;
    const std::string expected_text = "\n\n\n\n\n\n\n"
                                      "                             Version 1.0.0\n"
                                      "\n\n"
                                      "                                ESN Parvonite\n"
                                      "\n"
                                      "                           TACS ESN:00/00/00/00000\n"
                                      "\n"
                                      "                            HEX ESN:00000000\n"
                                      "\n"
                                      "                           AMPS ESN:000/00000000\n";
    EXPECT_EQ(form.console().dump_text(), expected_text);
    const std::string expected_colors = "\n\n\n\n\n\n\n"
                                        "                             eeeeeee eeeee\n"
                                        "\n\n"
                                        "                                eee eeeeeeeee\n"
                                        "\n"
                                        "                           ffff ffffffffffffffffff\n"
                                        "\n"
                                        "                            fff ffffffffffff\n"
                                        "\n"
                                        "                           ffff ffffffffffffffff\n";
    EXPECT_EQ(console::dump_colors(form.console().screen()), expected_colors);
    EXPECT_EQ(form.state().row, hex_row);
    EXPECT_EQ(form.state().col, first_value_col);
    EXPECT_TRUE(form.console().tones().empty()) << "start-up is silent";
}

// What a terminal must show of the grid: rows 8 (the version) to 23 (the message line, held
// for it from the start, since it reaches column 80) in all 80 columns, 80 x 16; the same once
// messages have been shown and ESNs typed.
TEST(StartupScreenTest, UsesRows8To23OfTheGrid) {
    FormDriver form;
    const console::CellArea form_area{{8, 1}, {23, 80}};
    EXPECT_EQ(form.console().screen().used_area(), form_area);
    form.type("\r25600000000\r1405063346");
    form.idle(3 * polls_per_ticker_step);
    EXPECT_EQ(form.console().screen().used_area(), form_area);
}

// The whole start-up screen, pixel for pixel. PARVONITE_UPDATE_FIXTURES=1 writes the fixture
// anew and skips the comparison, which could then not fail; on a mismatch the actual screen is
// written into the build folder for a person to look at.
TEST(StartupScreenTest, MatchesTheFixturePixelForPixel) {
    FormDriver form;
    const fs::path fixture = fs::path(PARVONITE_APP_FIXTURES) / "startup.png";
    const fs::path actual = fs::path(PARVONITE_TEST_OUTPUT) / "startup.actual.png";
    if (std::getenv("PARVONITE_UPDATE_FIXTURES") != nullptr) {
        form.console().write_png(fixture);
        GTEST_SKIP() << "fixture written to " << fixture << "; not compared";
    }
    const console::png::RgbImage expected = console::png::read_rgb(fixture);
    const console::png::RgbImage shown = console::png::to_rgb(form.console().screen());
    if (shown != expected) {
        form.console().write_png(actual);
        FAIL() << "start-up screen differs from " << fixture << "; actual written to " << actual;
    }
    fs::remove(actual);
}

TEST(StartupScreenTest, PanelsFrameTheRowsAndTheTitle) {
    FormDriver form;
    const console::ScreenModel& screen = form.console().screen();
    struct Probe {
        console::Pixel at;
        int color;
    };
    const std::vector<Probe> probes{
        {{180, 150}, console::color::dark_grey},  {{440, 290}, console::color::dark_grey},
        {{179, 149}, console::color::white},      {{441, 291}, console::color::white},
        {{178, 148}, console::color::black},      {{209, 187}, console::color::light_blue},
        {{219, 219}, console::color::light_red},  {{356, 241}, console::color::light_red},
        {{249, 156}, console::color::cyan},       {{400, 275}, console::color::black},
        {{401, 276}, console::color::light_blue}, {{405, 280}, console::color::dark_grey},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(screen.pixel(p.at), p.color)
            << "pixel (" << p.at.x_px << ", " << p.at.y_px << ")";
    }
}

} // namespace
} // namespace app::testing
