// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Cell and pixel coordinates of the PC screen, kept apart by type so they cannot be mixed up.

namespace console {

// A text cell: row and column count from 1.
struct Cell {
    int row = 1;
    int col = 1;
    friend constexpr bool operator==(Cell, Cell) = default;
};

// A rectangle of text cells, both corners inside; empty when last lies above or left of first.
struct CellArea {
    Cell first;
    Cell last;
    [[nodiscard]] constexpr int rows() const {
        return last.row >= first.row ? last.row - first.row + 1 : 0;
    }
    [[nodiscard]] constexpr int cols() const {
        return last.col >= first.col ? last.col - first.col + 1 : 0;
    }
    [[nodiscard]] constexpr bool empty() const { return rows() == 0 || cols() == 0; }
    [[nodiscard]] constexpr bool contains(Cell c) const {
        return c.row >= first.row && c.row <= last.row && c.col >= first.col && c.col <= last.col;
    }
    friend constexpr bool operator==(CellArea, CellArea) = default;
};

// A pixel: x and y count from 0.
struct Pixel {
    int x_px = 0;
    int y_px = 0;
    friend constexpr bool operator==(Pixel, Pixel) = default;
};

inline constexpr int screen_width_px = 640;
inline constexpr int screen_height_px = 480;
inline constexpr int cell_width_px = 8;
inline constexpr int cell_height_px = 16;
inline constexpr int text_cols = 80;
inline constexpr int graphics_rows = 30; // 480 / 16
inline constexpr int text_mode_rows = 25;

// Indices of the 16-colour PC palette.
namespace color {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int dark_grey = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
} // namespace color

} // namespace console
