// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The model of the PC screen that every backend shows: an indexed framebuffer, the text grid with
// each cell's character and colour, the cursor and the current colour. Pure C++, no platform calls.

#include "console/geometry.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The 16-colour PC palette, 8-bit RGB.
const std::array<Rgb, 16>& palette();

struct CellContent {
    unsigned char code = ' ';
    int color = 0;
    friend constexpr bool operator==(CellContent, CellContent) = default;
};

class ScreenModel {
  public:
    ScreenModel(); // starts in text mode, like a PC before the program switches

    void set_mode_graphics();
    void set_mode_text();
    void clear_screen();
    void set_color(int color);
    void locate(Cell cell);
    // Returns how many beeps (code 7) the text held, for the console to sound. Text that ends in
    // column 80 leaves the cursor in column 81, a pending wrap to the next row.
    int print_text(std::string_view text, bool line_end);
    void draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border);
    // Cells that the program will draw in later (a line that appears only after a while), so
    // that a backend showing only the used part of the grid makes room for them from the start.
    // Kept until the mode changes.
    void reserve_area(CellArea area);

    [[nodiscard]] bool graphics() const { return graphics_; }
    [[nodiscard]] int rows() const; // 30 in graphics mode, 25 in text mode
    [[nodiscard]] int cols() const { return text_cols; }
    [[nodiscard]] int width_px() const { return screen_width_px; }
    [[nodiscard]] int height_px() const; // 480 in graphics mode, rows() * 16 in text mode
    [[nodiscard]] Cell cursor() const { return cursor_; }
    [[nodiscard]] int color() const { return color_; }

    [[nodiscard]] std::uint8_t pixel(Pixel p) const;
    // Row-major palette indices, width_px() * height_px() of them.
    [[nodiscard]] std::span<const std::uint8_t> pixels() const;
    [[nodiscard]] CellContent cell(Cell c) const;
    // The most frequent colour among the cell's pixels that its glyph leaves unset: what shows
    // behind the character (a panel's fill, or black).
    [[nodiscard]] int cell_background(Cell c) const;

    // Every cell drawn into (a character, a space included, or a panel's pixel) since the mode
    // was set, with the reserved cells: one rectangle that only grows until the mode changes.
    // Scrolling moves its top up with the text. Empty before anything is drawn.
    [[nodiscard]] CellArea drawn_area() const { return drawn_; }
    // The smallest part of the grid that holds drawn_area() and has the grid's centre as its own,
    // so that showing only it leaves everything where the whole grid would have it.
    [[nodiscard]] CellArea used_area() const;

    // Rises with every change, so that a backend redraws only when something changed.
    [[nodiscard]] std::uint64_t version() const { return version_; }

    // The last row that scrolls (29 in graphics mode, 24 in text mode); the row below it stays
    // put when the rows above scroll, as in the PC's text viewport.
    [[nodiscard]] int scroll_bottom_row() const { return rows() - 1; }

  private:
    void reset(bool graphics);
    void changed() { ++version_; }
    void put_char(unsigned char code);
    void new_line();
    void scroll_up();
    void clear_cells(int first_row, int last_row);
    void draw_glyph(Cell c, unsigned char code, int color);
    void fill_rect(Pixel top_left, Pixel bottom_right, int color);
    void mark_drawn(CellArea area);

    bool graphics_ = false;
    Cell cursor_{};
    int color_ = color::light_grey;
    std::vector<std::uint8_t> pixels_;
    std::vector<CellContent> cells_;
    std::uint64_t version_ = 0;
    CellArea drawn_{Cell{1, 1}, Cell{0, 0}};
};

// The text grid, one line per row ending in '\n': trailing spaces cut, trailing empty rows
// dropped. Characters outside printable ASCII show as the Unicode character of their glyph in
// UTF-8, or as '?' when utf8 is false, so the dump never holds a control character.
[[nodiscard]] std::string dump_text(const ScreenModel& screen, bool utf8 = true);
// The same extent as dump_text, one hex digit (0-f) per cell for the colour of each character
// that is not a space, a space for spaces.
[[nodiscard]] std::string dump_colors(const ScreenModel& screen);
// One hex digit per cell for cell_background(), trailing '0's cut and trailing empty rows
// dropped: shows the panels beneath the text.
[[nodiscard]] std::string dump_backgrounds(const ScreenModel& screen);

} // namespace console
