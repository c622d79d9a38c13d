// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/png.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using console::Pixel;
using console::Rgb;
using console::ScreenModel;
using test_support::TempDir;
namespace png = console::png;

TEST(Png, IndexedImageReadsBackAsRgb) {
    TempDir dir;
    // Every colour once, in a 4 x 4 image, then a second row pattern to catch a stride error.
    const int width = 16;
    const int height = 3;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            indices.push_back(static_cast<std::uint8_t>((x + 5 * y) % 16));
        }
    }
    png::write_indexed(dir / "colours.png", width, height, indices, console::palette());
    const auto image = png::read_rgb(dir / "colours.png");
    ASSERT_EQ(image.width_px, width);
    ASSERT_EQ(image.height_px, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(image.at(Pixel{x, y}), console::palette()[(x + 5 * y) % 16])
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(Png, TextModeScreenIs640By400) {
    TempDir dir;
    ScreenModel screen;
    screen.print_text("Bye", true);
    png::write_screen(dir / "text.png", screen);
    const auto image = png::read_rgb(dir / "text.png");
    EXPECT_EQ(image.width_px, 640);
    EXPECT_EQ(image.height_px, 400);
    EXPECT_EQ(image, png::to_rgb(screen));
}

TEST(Png, FailuresThrow) {
    TempDir dir;
    ScreenModel screen;
    EXPECT_THROW(png::write_screen(dir / "no" / "such" / "folder.png", screen), png::PngError);
    EXPECT_THROW((void)png::read_rgb(dir / "missing.png"), png::PngError);
    {
        std::ofstream out(dir / "not.png");
        out << "this is not a PNG file";
    }
    EXPECT_THROW((void)png::read_rgb(dir / "not.png"), png::PngError);
    const std::vector<std::uint8_t> too_few(10);
    EXPECT_THROW(png::write_indexed(dir / "bad.png", 4, 4, too_few, console::palette()),
                 png::PngError);
}

} // namespace
