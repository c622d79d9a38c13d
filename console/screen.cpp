// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The screen model follows the PC's PRINT: every character is drawn into the framebuffer as a
// whole cell, and the cell grid keeps its code and colour for backends that show cells.
//
// Edges, as on the PC:
// - After a character in column 80 the cursor stands in column 81, a pending wrap: the next
//   character, or a text that needs the next row, first moves to column 1 of the next row; a
//   line end from column 81 moves one row only. So the last cell of the last row can be written
//   without scrolling.
// - A new row needed on the last scrolling row (29, or 24 in text mode) or below it scrolls the
//   rows above the bottom row up by one and leaves the cursor on the last scrolling row. The
//   bottom row (30, or 25) never scrolls.
// - Controls count toward a text's length for the rule that a text longer than the columns left
//   starts on the next row.
// - Cursor keys (28-31) move within the screen and stop at its edges; they never scroll.
// - A tab writes spaces up to the next tab column; from column 73 on it ends in column 81.
// - A panel blanks the codes of the cells it covers completely, since their glyphs are gone.

#include "console/screen.hpp"

#include "console/font.hpp"
#include "esn/text.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <optional>

namespace console {

namespace {

constexpr unsigned char code_beep = 7;
constexpr unsigned char code_tab = 9;
constexpr unsigned char code_line_feed = 10;
constexpr unsigned char code_home = 11;
constexpr unsigned char code_clear = 12;
constexpr unsigned char code_return = 13;
constexpr unsigned char code_right = 28;
constexpr unsigned char code_left = 29;
constexpr unsigned char code_up = 30;
constexpr unsigned char code_down = 31;
constexpr int tab_width = 8;
constexpr int pending_wrap_col = text_cols + 1;

constexpr CellContent blank_cell{' ', color::black};

} // namespace

const std::array<Rgb, 16>& palette() {
    static constexpr std::array<Rgb, 16> colors = {{
        {0, 0, 0},
        {0, 0, 170},
        {0, 170, 0},
        {0, 170, 170},
        {170, 0, 0},
        {170, 0, 170},
        {170, 85, 0},
        {170, 170, 170},
        {85, 85, 85},
        {85, 85, 255},
        {85, 255, 85},
        {85, 255, 255},
        {255, 85, 85},
        {255, 85, 255},
        {255, 255, 85},
        {255, 255, 255},
    }};
    return colors;
}

ScreenModel::ScreenModel() {
    // Room for the larger mode at once, so that a change of mode reuses the memory that the
    // first one has already touched.
    pixels_.reserve(static_cast<std::size_t>(screen_width_px) *
                    static_cast<std::size_t>(graphics_rows * cell_height_px));
    cells_.reserve(static_cast<std::size_t>(graphics_rows * text_cols));
    reset(false);
}

int ScreenModel::rows() const {
    return graphics_ ? graphics_rows : text_mode_rows;
}

int ScreenModel::height_px() const {
    return rows() * cell_height_px;
}

void ScreenModel::reset(bool graphics) {
    graphics_ = graphics;
    pixels_.assign(static_cast<std::size_t>(width_px()) * static_cast<std::size_t>(height_px()),
                   color::black);
    cells_.assign(static_cast<std::size_t>(rows() * cols()), blank_cell);
    cursor_ = Cell{};
    color_ = graphics ? color::white : color::light_grey;
    drawn_ = CellArea{Cell{1, 1}, Cell{0, 0}};
    changed();
}

void ScreenModel::mark_drawn(CellArea area) {
    area.first = Cell{std::max(area.first.row, 1), std::max(area.first.col, 1)};
    area.last = Cell{std::min(area.last.row, rows()), std::min(area.last.col, cols())};
    if (area.empty()) {
        return;
    }
    if (drawn_.empty()) {
        drawn_ = area;
        return;
    }
    drawn_.first = Cell{std::min(drawn_.first.row, area.first.row),
                        std::min(drawn_.first.col, area.first.col)};
    drawn_.last =
        Cell{std::max(drawn_.last.row, area.last.row), std::max(drawn_.last.col, area.last.col)};
}

void ScreenModel::reserve_area(CellArea area) {
    mark_drawn(area);
    changed();
}

CellArea ScreenModel::used_area() const {
    if (drawn_.empty()) {
        return drawn_;
    }
    // Mirrored about the centre: row r and row rows() + 1 - r lie as far from it.
    const Cell first{std::min(drawn_.first.row, rows() + 1 - drawn_.last.row),
                     std::min(drawn_.first.col, cols() + 1 - drawn_.last.col)};
    return CellArea{first, Cell{rows() + 1 - first.row, cols() + 1 - first.col}};
}

void ScreenModel::set_mode_graphics() {
    reset(true);
}

void ScreenModel::set_mode_text() {
    reset(false);
}

void ScreenModel::clear_screen() {
    std::fill(pixels_.begin(), pixels_.end(), color::black);
    std::fill(cells_.begin(), cells_.end(), blank_cell);
    cursor_ = Cell{};
    changed();
}

void ScreenModel::set_color(int color) {
    color_ = std::clamp(color, 0, 15);
    changed();
}

void ScreenModel::locate(Cell cell) {
    cursor_ = Cell{std::clamp(cell.row, 1, rows()), std::clamp(cell.col, 1, cols())};
    changed();
}

std::uint8_t ScreenModel::pixel(Pixel p) const {
    assert(p.x_px >= 0 && p.x_px < width_px() && p.y_px >= 0 && p.y_px < height_px());
    return pixels_[static_cast<std::size_t>(p.y_px * width_px() + p.x_px)];
}

std::span<const std::uint8_t> ScreenModel::pixels() const {
    return pixels_;
}

CellContent ScreenModel::cell(Cell c) const {
    assert(c.row >= 1 && c.row <= rows() && c.col >= 1 && c.col <= cols());
    return cells_[static_cast<std::size_t>((c.row - 1) * cols() + (c.col - 1))];
}

namespace {

// The pixels of a glyph's row that its bits leave unset, as a byte mask of the row's 8 pixels in
// the order they lie in memory.
constexpr std::array<std::uint64_t, 256> unset_pixel_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned dx = 0; dx < 8; ++dx) {
            if ((bits & (0x80U >> dx)) == 0) {
                masks[bits] |= std::uint64_t{0xFF} << (8 * dx);
            }
        }
    }
    return masks;
}();

} // namespace

int ScreenModel::cell_background(Cell c) const {
    static_assert(cell_width_px == 8, "a glyph's row is one 64-bit word of pixels");
    const auto rows_of_glyph = font::glyph(cell(c).code);
    const int x0 = (c.col - 1) * cell_width_px;
    const int y0 = (c.row - 1) * cell_height_px;
    const auto row_at = [&](int dy) { // pixel dx in byte dx, whatever the machine's byte order
        const std::uint8_t* line = &pixels_[static_cast<std::size_t>((y0 + dy) * width_px() + x0)];
        std::uint64_t row = 0;
        for (int dx = 0; dx < cell_width_px; ++dx) {
            row |= std::uint64_t{line[dx]} << (8 * dx);
        }
        return row;
    };
    // Nearly every cell has one colour under its glyph: that is seen a row at a time. Each
    // backend that shows cells asks this of every cell it draws, the first picture's included.
    std::optional<std::uint8_t> only;
    bool one_colour = true;
    for (int dy = 0; dy < cell_height_px && one_colour; ++dy) {
        const std::uint64_t mask = unset_pixel_masks[rows_of_glyph[static_cast<std::size_t>(dy)]];
        if (mask == 0) {
            continue;
        }
        const std::uint64_t row = row_at(dy);
        if (!only) {
            only = static_cast<std::uint8_t>(row >> (std::countr_zero(mask) / 8 * 8));
        }
        one_colour = ((row ^ (std::uint64_t{0x0101010101010101} * *only)) & mask) == 0;
    }
    if (one_colour) {
        return only.value_or(color::black); // a glyph that fills its cell leaves black
    }
    std::array<int, 16> counts{};
    for (int dy = 0; dy < cell_height_px; ++dy) {
        const unsigned bits = rows_of_glyph[static_cast<std::size_t>(dy)];
        const std::uint8_t* line = &pixels_[static_cast<std::size_t>((y0 + dy) * width_px() + x0)];
        for (int dx = 0; dx < cell_width_px; ++dx) {
            if ((bits & (0x80U >> dx)) == 0) {
                ++counts[line[dx] & 0x0FU];
            }
        }
    }
    // A tie goes to the lower colour.
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

void ScreenModel::draw_glyph(Cell c, unsigned char code, int color) {
    const auto rows_of_glyph = font::glyph(code);
    const int x0 = (c.col - 1) * cell_width_px;
    const int y0 = (c.row - 1) * cell_height_px;
    for (int dy = 0; dy < cell_height_px; ++dy) {
        const unsigned bits = rows_of_glyph[static_cast<std::size_t>(dy)];
        auto* line = &pixels_[static_cast<std::size_t>((y0 + dy) * width_px() + x0)];
        for (int dx = 0; dx < cell_width_px; ++dx) {
            line[dx] = static_cast<std::uint8_t>((bits & (0x80U >> dx)) != 0 ? color : 0);
        }
    }
    cells_[static_cast<std::size_t>((c.row - 1) * cols() + (c.col - 1))] = CellContent{code, color};
    mark_drawn(CellArea{c, c});
}

void ScreenModel::clear_cells(int first_row, int last_row) {
    const auto row_px = static_cast<std::size_t>(width_px() * cell_height_px);
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>((first_row - 1) * row_px),
              pixels_.begin() + static_cast<std::ptrdiff_t>(last_row * row_px), color::black);
    std::fill(cells_.begin() + (first_row - 1) * cols(), cells_.begin() + last_row * cols(),
              blank_cell);
}

void ScreenModel::scroll_up() {
    const int bottom = scroll_bottom_row();
    const auto row_px = static_cast<std::ptrdiff_t>(width_px() * cell_height_px);
    std::copy(pixels_.begin() + row_px, pixels_.begin() + bottom * row_px, pixels_.begin());
    std::copy(cells_.begin() + cols(), cells_.begin() + bottom * cols(), cells_.begin());
    clear_cells(bottom, bottom);
    // What was drawn moves up with its rows.
    if (!drawn_.empty() && drawn_.first.row > 1 && drawn_.first.row <= bottom) {
        mark_drawn(CellArea{Cell{drawn_.first.row - 1, drawn_.first.col},
                            Cell{drawn_.first.row - 1, drawn_.last.col}});
    }
}

void ScreenModel::new_line() {
    cursor_.col = 1;
    if (cursor_.row >= scroll_bottom_row()) {
        scroll_up();
        cursor_.row = scroll_bottom_row();
    } else {
        ++cursor_.row;
    }
}

void ScreenModel::put_char(unsigned char code) {
    if (cursor_.col >= pending_wrap_col) {
        new_line();
    }
    draw_glyph(cursor_, code, color_);
    ++cursor_.col;
}

int ScreenModel::print_text(std::string_view text, bool line_end) {
    int beeps = 0;
    const int cols_left = text_cols - cursor_.col + 1;
    if (cursor_.col != 1 && static_cast<int>(text.size()) > cols_left) {
        new_line();
    }
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        switch (code) {
        case code_beep:
            ++beeps;
            break;
        case code_tab:
            if (cursor_.col >= pending_wrap_col) {
                new_line();
            }
            do {
                put_char(' ');
            } while ((cursor_.col - 1) % tab_width != 0);
            break;
        case code_line_feed:
        case code_return:
            new_line();
            break;
        case code_home:
            cursor_ = Cell{};
            break;
        case code_clear:
            std::fill(pixels_.begin(), pixels_.end(), color::black);
            std::fill(cells_.begin(), cells_.end(), blank_cell);
            cursor_ = Cell{};
            break;
        case code_right:
            cursor_.col = std::min(cursor_.col + 1, text_cols);
            break;
        case code_left:
            cursor_.col = std::max(std::min(cursor_.col, text_cols) - 1, 1);
            break;
        case code_up:
            cursor_.row = std::max(cursor_.row - 1, 1);
            cursor_.col = std::min(cursor_.col, text_cols);
            break;
        case code_down:
            cursor_.row = std::min(cursor_.row + 1, rows());
            cursor_.col = std::min(cursor_.col, text_cols);
            break;
        default:
            put_char(code);
            break;
        }
    }
    if (line_end) {
        new_line();
    }
    changed();
    return beeps;
}

void ScreenModel::fill_rect(Pixel top_left, Pixel bottom_right, int color) {
    const int x1 = std::max(top_left.x_px, 0);
    const int y1 = std::max(top_left.y_px, 0);
    const int x2 = std::min(bottom_right.x_px, width_px() - 1);
    const int y2 = std::min(bottom_right.y_px, height_px() - 1);
    if (x1 > x2 || y1 > y2) {
        return; // wholly off the screen
    }
    for (int y = y1; y <= y2; ++y) {
        auto* line = &pixels_[static_cast<std::size_t>(y * width_px())];
        std::fill(line + x1, line + x2 + 1, static_cast<std::uint8_t>(color));
    }
    mark_drawn(CellArea{Cell{y1 / cell_height_px + 1, x1 / cell_width_px + 1},
                        Cell{y2 / cell_height_px + 1, x2 / cell_width_px + 1}});
}

void ScreenModel::draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border) {
    fill = std::clamp(fill, 0, 15);
    border = std::clamp(border, 0, 15);
    // Corners in either order name the same rectangle, as with the PC's box drawing.
    const int x1 = std::min(top_left.x_px, bottom_right.x_px);
    const int x2 = std::max(top_left.x_px, bottom_right.x_px);
    const int y1 = std::min(top_left.y_px, bottom_right.y_px);
    const int y2 = std::max(top_left.y_px, bottom_right.y_px);
    fill_rect(Pixel{x1, y1}, Pixel{x2, y2}, fill);
    fill_rect(Pixel{x1 - 1, y1 - 1}, Pixel{x2 + 1, y1 - 1}, border);
    fill_rect(Pixel{x1 - 1, y2 + 1}, Pixel{x2 + 1, y2 + 1}, border);
    fill_rect(Pixel{x1 - 1, y1 - 1}, Pixel{x1 - 1, y2 + 1}, border);
    fill_rect(Pixel{x2 + 1, y1 - 1}, Pixel{x2 + 1, y2 + 1}, border);

    // Cells whose every pixel the fill covers lose their character.
    const int first_col = (x1 + cell_width_px - 1) / cell_width_px + 1;
    const int last_col = std::min((x2 + 1) / cell_width_px, cols());
    const int first_row = (y1 + cell_height_px - 1) / cell_height_px + 1;
    const int last_row = std::min((y2 + 1) / cell_height_px, rows());
    for (int row = std::max(first_row, 1); row <= last_row; ++row) {
        for (int col = std::max(first_col, 1); col <= last_col; ++col) {
            cells_[static_cast<std::size_t>((row - 1) * cols() + (col - 1))] = blank_cell;
        }
    }
    changed();
}

namespace {

// Joins rows, dropping trailing empty ones.
std::string join_rows(const std::vector<std::string>& lines) {
    std::size_t used = lines.size();
    while (used > 0 && lines[used - 1].empty()) {
        --used;
    }
    std::string out;
    for (std::size_t i = 0; i < used; ++i) {
        out += lines[i];
        out += '\n';
    }
    return out;
}

// How many cells of the row count for the text dump: up to its last character that is not a
// space.
int used_cols(const ScreenModel& screen, int row) {
    int used = screen.cols();
    while (used > 0 && screen.cell(Cell{row, used}).code == ' ') {
        --used;
    }
    return used;
}

char hex_digit(int value) {
    return "0123456789abcdef"[value & 0xF];
}

} // namespace

std::string dump_text(const ScreenModel& screen, bool utf8) {
    std::vector<std::string> lines;
    for (int row = 1; row <= screen.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= used_cols(screen, row); ++col) {
            const unsigned char code = screen.cell(Cell{row, col}).code;
            if (code >= 32 && code < 127) {
                line += static_cast<char>(code);
            } else if (utf8) {
                esn::append_utf8(line, font::unicode(code));
            } else {
                line += '?';
            }
        }
        lines.push_back(std::move(line));
    }
    return join_rows(lines);
}

std::string dump_colors(const ScreenModel& screen) {
    std::vector<std::string> lines;
    for (int row = 1; row <= screen.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= used_cols(screen, row); ++col) {
            const CellContent content = screen.cell(Cell{row, col});
            line += content.code == ' ' ? ' ' : hex_digit(content.color);
        }
        lines.push_back(std::move(line));
    }
    return join_rows(lines);
}

std::string dump_backgrounds(const ScreenModel& screen) {
    std::vector<std::string> lines;
    for (int row = 1; row <= screen.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= screen.cols(); ++col) {
            line += hex_digit(screen.cell_background(Cell{row, col}));
        }
        line.erase(line.find_last_not_of('0') + 1);
        lines.push_back(std::move(line));
    }
    return join_rows(lines);
}

} // namespace console
