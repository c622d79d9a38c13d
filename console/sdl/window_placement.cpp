// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl/window_placement.hpp"

#include <algorithm>
#include <cstddef>

namespace console::detail {

// Fits a screen into a window at a whole scale, finds the span of changed rows, and turns both
// into the window rectangle to redraw.
Placement place(int window_w, int window_h, int screen_w, int screen_h) {
    Placement p;
    // Division rounds down: a 1000 x 700 window gives a 320 x 200 screen min(3, 3) = 3.
    p.scale = std::max(1, std::min(window_w / screen_w, window_h / screen_h));
    p.left = (window_w - screen_w * p.scale) / 2;
    p.top = (window_h - screen_h * p.scale) / 2;
    // A 300-wide window on a 320-wide screen has left -10, so columns 10 up to 310 show.
    p.x_from = std::max(0, -p.left);
    p.x_to = std::min(screen_w * p.scale, window_w - p.left);
    return p;
}

Rows changed_rows(std::span<const std::uint8_t> now, std::span<const std::uint8_t> shown,
                  int width) {
    const int height = static_cast<int>(now.size()) / width;
    const auto row_equal = [&](int y) {
        const auto at = static_cast<std::ptrdiff_t>(y) * width;
        // Only the size of now is measured, so shown must be at least as long.
        return std::equal(now.begin() + at, now.begin() + at + width, shown.begin() + at);
    };
    Rows rows{0, height};
    while (rows.first < height && row_equal(rows.first)) {
        ++rows.first;
    }
    while (rows.last > rows.first && row_equal(rows.last - 1)) {
        --rows.last;
    }
    return rows;
}

Band band(const Placement& placement, Rows rows, int window_h) {
    const int y_from = std::max(0, placement.top + rows.first * placement.scale);
    const int y_to = std::min(window_h, placement.top + rows.last * placement.scale);
    // x_from counts from the scaled screen's edge, so left is added: -10 + 10 = 0.
    return {placement.left + placement.x_from, y_from, placement.x_to - placement.x_from,
            y_to - y_from};
}

} // namespace console::detail
