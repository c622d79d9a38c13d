// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the window backend draws the screen and which of it it draws: the arithmetic of a
// picture, apart from SDL so that tests can check it.

#include <cstdint>
#include <span>

namespace console::detail {

// The screen in a window: the largest whole scale that fits, at least 1, centred; the rest is
// black. A window smaller than the screen shows its middle (left or top below 0).
struct Placement {
    int scale = 1;
    int left = 0; // where the scaled screen's first column and row fall in the window
    int top = 0;
    int x_from = 0; // the scaled screen's columns inside the window: x_from up to x_to
    int x_to = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};
[[nodiscard]] Placement place(int window_w, int window_h, int screen_w, int screen_h);

// Pixel rows first up to last of a screen: those that changed since the last picture.
struct Rows {
    int first = 0;
    int last = 0;
    friend bool operator==(const Rows&, const Rows&) = default;
};
// The rows from the first to the last that differ between two pictures of the same size, width
// pixels a row; none (first == last) when they are the same.
[[nodiscard]] Rows changed_rows(std::span<const std::uint8_t> now,
                                std::span<const std::uint8_t> shown, int width);

// The part of a window window_h high that the scaled rows cover, as x, y, width and height;
// nothing (a width or height of 0 or less) when none of it is inside.
struct Band {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Band&, const Band&) = default;
};
[[nodiscard]] Band band(const Placement& placement, Rows rows, int window_h);

} // namespace console::detail
