// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PNG files of the screen: written with the palette for looking at a screen and for test
// fixtures, and read back as RGB to compare with them.

#include "console/screen.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace console::png {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RgbImage {
    int width_px = 0;
    int height_px = 0;
    std::vector<Rgb> pixels; // row-major

    [[nodiscard]] Rgb at(Pixel p) const {
        return pixels[static_cast<std::size_t>(p.y_px * width_px + p.x_px)];
    }
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// A picture with its transparency, one 0xAARRGGBB value a pixel (not premultiplied), row-major:
// the form in which X takes a window's icons.
struct ArgbImage {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint32_t> pixels;
};

// Writes palette indices as an indexed PNG with the given palette. Throws PngError on failure.
void write_indexed(const std::filesystem::path& path, int width_px, int height_px,
                   std::span<const std::uint8_t> indices, const std::array<Rgb, 16>& colors);

// Writes the screen's framebuffer with the PC palette. Throws PngError on failure.
void write_screen(const std::filesystem::path& path, const ScreenModel& screen);

// Reads any PNG as 8-bit RGB (alpha dropped). Throws PngError on failure.
[[nodiscard]] RgbImage read_rgb(const std::filesystem::path& path);

// Reads a PNG held in memory (a picture built into the program) as ARGB. Throws PngError on
// failure.
[[nodiscard]] ArgbImage read_argb(std::span<const std::uint8_t> bytes);

// The screen's framebuffer as RGB, to compare with read_rgb.
[[nodiscard]] RgbImage to_rgb(const ScreenModel& screen);

} // namespace console::png
