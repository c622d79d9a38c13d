#pragma once
// The model of the PC screen that every backend shows: an indexed framebuffer, the text grid with
// each cell's character and colour, the cursor and the current colour. Pure C++, no platform calls.

#include "console/geometry.hpp"

#include <array>
#include <cstdint>
#include <span>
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
    // Returns how many beeps (code 7) the text held, for the console to sound.
    int print_text(std::string_view text, bool line_end);
    void draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border);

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

    // Rises with every change, so that a backend redraws only when something changed.
    [[nodiscard]] std::uint64_t version() const { return version_; }

  private:
    bool graphics_ = false;
    Cell cursor_{};
    int color_ = color::light_grey;
    std::vector<std::uint8_t> pixels_;
    std::vector<CellContent> cells_;
    std::uint64_t version_ = 0;
};

} // namespace console
