// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/font.hpp"
#include "console/screen.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace console {
// Shows a cell as (row, col) in failure messages.
void PrintTo(Cell c, std::ostream* out) {
    *out << "(" << c.row << ", " << c.col << ")";
}
} // namespace console

namespace {

using console::Cell;
using console::CellContent;
using console::Pixel;
using console::ScreenModel;
namespace color = console::color;

// For messages built with <<. PrintTo above serves only the values that the test library prints by
// itself.
std::string describe(Cell c) {
    std::ostringstream out;
    out << "(" << c.row << ", " << c.col << ")";
    return out.str();
}

// Gives each test its own screen, already in graphics mode. The model keeps pixels and cell
// contents side by side, and shows() checks that the two agree for one character.
class GraphicsScreen : public ::testing::Test {
  protected:
    void SetUp() override { screen.set_mode_graphics(); }

    // Whether the cell shows the glyph of code in color, pixel for pixel, black elsewhere.
    ::testing::AssertionResult shows(Cell c, unsigned char code, int color) const {
        // Sixteen bytes, one per pixel row from the top, with the highest bit as the leftmost of
        // the eight pixels.
        const auto bits = console::font::glyph(code);
        for (int dy = 0; dy < 16; ++dy) {
            for (int dx = 0; dx < 8; ++dx) {
                const bool on = (bits[static_cast<std::size_t>(dy)] & (0x80U >> dx)) != 0;
                // Cells count from 1 and pixels from 0: cell (2, 2) starts at pixel (8, 16).
                const Pixel p{(c.col - 1) * 8 + dx, (c.row - 1) * 16 + dy};
                // Pixels off the glyph are checked as well, so remains of a panel or of an earlier
                // character make the check fail.
                const int want = on ? color : 0;
                if (screen.pixel(p) != want) {
                    return ::testing::AssertionFailure()
                           << "cell " << describe(c) << " pixel (" << p.x_px << ", " << p.y_px
                           << ") is " << int{screen.pixel(p)} << ", want " << want;
                }
            }
        }
        // The right pixels are not enough: the dumps and the cell queries read the stored code and
        // colour.
        if (screen.cell(c) != CellContent{code, color}) {
            return ::testing::AssertionFailure()
                   << "cell " << describe(c) << " holds code " << int{screen.cell(c).code}
                   << " colour " << screen.cell(c).color;
        }
        return ::testing::AssertionSuccess();
    }

    ScreenModel screen;
};

// A new model is in text mode. Cells are 8 by 16 pixels in both modes, so 80 columns give 640
// pixels across, 30 rows give 480 down and 25 rows give 400. The second half checks that a change
// of mode resets the cursor, the colour, the cells and the pixels.
TEST(ScreenModes, GraphicsAndTextGeometry) {
    ScreenModel screen;
    EXPECT_FALSE(screen.graphics());
    screen.set_mode_graphics();
    EXPECT_TRUE(screen.graphics());
    EXPECT_EQ(screen.rows(), 30);
    EXPECT_EQ(screen.cols(), 80);
    EXPECT_EQ(screen.height_px(), 480);
    EXPECT_EQ(screen.pixels().size(), 640U * 480U);
    EXPECT_EQ(screen.cursor(), (Cell{1, 1}));

    // Leaves a character, a moved cursor and another colour behind, so that the mode change has
    // something to reset.
    screen.locate(Cell{10, 10});
    screen.print_text("x", false);
    screen.set_color(color::yellow);
    screen.set_mode_text();
    EXPECT_FALSE(screen.graphics());
    EXPECT_EQ(screen.rows(), 25);
    EXPECT_EQ(screen.height_px(), 400);
    EXPECT_EQ(screen.pixels().size(), 640U * 400U);
    EXPECT_EQ(screen.cursor(), (Cell{1, 1}));
    EXPECT_EQ(screen.color(), color::light_grey);
    EXPECT_EQ(screen.cell(Cell{10, 10}).code, ' ');
    for (const auto px : screen.pixels()) {
        ASSERT_EQ(px, 0);
    }
}

// The position in the table is the colour number used by the drawing calls. Number 6 breaks the
// pattern: its green is 85 and not 170, which makes it brown.
TEST(Palette, PcColours) {
    const std::array<console::Rgb, 16> expected = {{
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
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(console::palette()[i], expected[i]) << "colour " << i;
    }
}

// Where a printed text lands and where the cursor ends.
struct PlacementCase {
    const char* name;
    Cell start;
    std::string text;
    bool line_end;
    Cell first;  // cell of the first character
    Cell last;   // cell of the last character
    Cell cursor; // afterwards
};

// A text that fits in the columns left of its row is printed there. A longer one starts on the
// next row as a whole, unless the cursor is in column 1 already. Ten characters from column 71 end
// in column 80, while from column 72 they go to the next row. A cursor in column 81 means that the
// row is full and the wrap is still to come.
TEST_F(GraphicsScreen, PrintPlacement) {
    // One full row of 80 and five more, so the text has to wrap inside itself wherever it starts.
    const std::string eighty_five(85, 'x');
    const PlacementCase cases[] = {
        {"plain", {3, 1}, "ABC", false, {3, 1}, {3, 3}, {3, 4}},
        {"line end", {3, 1}, "ABC", true, {3, 1}, {3, 3}, {4, 1}},
        {"mid-row", {3, 40}, "ABC", false, {3, 40}, {3, 42}, {3, 43}},
        {"exactly the columns left", {5, 71}, "0123456789", false, {5, 71}, {5, 80}, {5, 81}},
        {"exactly the columns left, line end",
         {5, 71},
         "0123456789",
         true,
         {5, 71},
         {5, 80},
         {6, 1}},
        {"one more than the columns left", {5, 72}, "0123456789", false, {6, 1}, {6, 10}, {6, 11}},
        {"longer than a row from column 1", {5, 1}, eighty_five, false, {5, 1}, {6, 5}, {6, 6}},
        {"longer than a row from column 2", {5, 2}, eighty_five, false, {6, 1}, {7, 5}, {7, 6}},
        {"ticker: 58 characters from column 23",
         {23, 23},
         std::string(58, 'm'),
         true,
         {23, 23},
         {23, 80},
         {24, 1}},
        {"ticker: 59 characters from column 23",
         {23, 23},
         std::string(59, 'm'),
         true,
         {24, 1},
         {24, 59},
         {25, 1}},
        {"one character in column 80", {7, 80}, "Z", false, {7, 80}, {7, 80}, {7, 81}},
        {"two characters from column 80", {7, 80}, "YZ", false, {8, 1}, {8, 2}, {8, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the mode again clears the previous case's text and brings back white, the colour
        // expected below.
        screen.set_mode_graphics();
        screen.locate(c.start);
        screen.print_text(c.text, c.line_end);
        EXPECT_TRUE(shows(c.first, static_cast<unsigned char>(c.text.front()), color::white));
        EXPECT_TRUE(shows(c.last, static_cast<unsigned char>(c.text.back()), color::white));
        EXPECT_EQ(screen.cursor(), c.cursor) << "cursor " << describe(screen.cursor());
    }
}

// Five characters from column 76 fill the row and leave the cursor in column 81. The row changes
// only when the next text arrives, so "6" lands in column 1 of row 5.
TEST_F(GraphicsScreen, TextRunsOnFromPendingWrap) {
    screen.locate(Cell{4, 76});
    screen.print_text("12345", false);
    ASSERT_EQ(screen.cursor(), (Cell{4, 81}));
    screen.print_text("6", false);
    EXPECT_TRUE(shows(Cell{5, 1}, '6', color::white));
    EXPECT_EQ(screen.cursor(), (Cell{5, 2}));

    // A control is part of the text's length, so even a cursor key starts on the next row.
    screen.locate(Cell{8, 76});
    screen.print_text("12345", false);
    screen.print_text("\x1d", false);
    // The wrap moves the cursor to column 1 of row 9, and the cursor-left code cannot go further
    // left from there.
    EXPECT_EQ(screen.cursor(), (Cell{9, 1}));

    // An empty text with a line end from the pending wrap moves one row only.
    screen.locate(Cell{10, 76});
    screen.print_text("12345", false);
    screen.print_text("", true);
    // The line end takes the place of the pending wrap. Carrying out both would give row 12.
    EXPECT_EQ(screen.cursor(), (Cell{11, 1}));
}

// Without a line end an empty text leaves even the column alone. With one it acts like any other
// text and goes to column 1 of the next row.
TEST_F(GraphicsScreen, EmptyTextMovesOnlyOnLineEnd) {
    screen.locate(Cell{6, 30});
    screen.print_text("", false);
    EXPECT_EQ(screen.cursor(), (Cell{6, 30}));
    screen.print_text("", true);
    EXPECT_EQ(screen.cursor(), (Cell{7, 1}));
}

// Cell (2, 2) covers x 8 to 15 and y 16 to 31. The two pixels probed at the end lie just outside
// it, so they must still show the panel.
TEST_F(GraphicsScreen, CharacterFillsItsWholeCell) {
    // A panel beneath is replaced by black around the glyph, and an earlier glyph leaves nothing.
    screen.draw_panel(Pixel{0, 0}, Pixel{639, 479}, color::dark_grey, color::white);
    screen.locate(Cell{2, 2});
    screen.set_color(color::yellow);
    screen.print_text("W", false);
    EXPECT_TRUE(shows(Cell{2, 2}, 'W', color::yellow));
    screen.locate(Cell{2, 2});
    screen.set_color(color::green);
    screen.print_text("\x01", false);
    EXPECT_TRUE(shows(Cell{2, 2}, 1, color::green));
    EXPECT_EQ(screen.pixel(Pixel{16, 15}), color::dark_grey) << "the cell next to it is untouched";
    EXPECT_EQ(screen.pixel(Pixel{7, 16}), color::dark_grey) << "the cell next to it is untouched";
}

// The beeps are what print_text returns: the model makes no sound and leaves that to its caller.
struct ControlCase {
    const char* name;
    Cell start;
    std::string text;
    Cell cursor;
    int beeps;
};

// Tab stops are columns 1, 9, 17 and so on, and a tab always moves on: column 9 goes to 17, and
// column 73 to 81, the pending wrap. Two tabs from column 1 reach column 17, so the X leaves the
// cursor in 18. Line feed and carriage return both go to the start of the next row. The four
// cursor codes stop at the screen's edges and neither wrap nor scroll.
TEST_F(GraphicsScreen, Controls) {
    const ControlCase cases[] = {
        {"beep", {3, 10}, "\a", {3, 10}, 1},
        {"beeps between letters", {3, 10}, "A\aB\a", {3, 12}, 2},
        {"tab from column 1", {3, 1}, "\t", {3, 9}, 0},
        {"tab from column 5", {3, 5}, "\t", {3, 9}, 0},
        {"tab from a tab column", {3, 9}, "\t", {3, 17}, 0},
        {"tab from column 16", {3, 16}, "\t", {3, 17}, 0},
        {"tab from column 73", {3, 73}, "\t", {3, 81}, 0},
        {"two tabs", {3, 1}, "\t\tX", {3, 18}, 0},
        {"line feed", {3, 10}, "\n", {4, 1}, 0},
        {"carriage return", {3, 10}, "\r", {4, 1}, 0},
        {"line feed mid-text", {3, 10}, "AB\nCD", {4, 3}, 0},
        {"home", {3, 10}, "\x0b", {1, 1}, 0},
        {"home then text", {3, 10}, "\x0bXY", {1, 3}, 0},
        {"clear", {3, 10}, "\x0c", {1, 1}, 0},
        {"right", {3, 10}, "\x1c", {3, 11}, 0},
        {"right stops at column 80", {3, 80}, "\x1c", {3, 80}, 0},
        {"left", {3, 10}, "\x1d", {3, 9}, 0},
        {"left stops at column 1", {3, 1}, "\x1d", {3, 1}, 0},
        {"up", {3, 10}, "\x1e", {2, 10}, 0},
        {"up stops at row 1", {1, 10}, "\x1e", {1, 10}, 0},
        {"down", {3, 10}, "\x1f", {4, 10}, 0},
        {"down stops at row 30", {30, 10}, "\x1f", {30, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a blank screen, so no text of the one before is left.
        screen.set_mode_graphics();
        screen.locate(c.start);
        EXPECT_EQ(screen.print_text(c.text, false), c.beeps);
        EXPECT_EQ(screen.cursor(), c.cursor) << "cursor " << describe(screen.cursor());
    }
}

// Goes through every cell and pixel, because a control drawn as a glyph could land anywhere along
// the cursor's path: the line feed and the carriage return alone take it from row 5 to row 7.
TEST_F(GraphicsScreen, ControlsDrawNothing) {
    screen.locate(Cell{5, 5});
    screen.print_text("\a\n\r\x1c\x1d\x1e\x1f", false);
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int col = 1; col <= screen.cols(); ++col) {
            ASSERT_EQ(screen.cell(Cell{row, col}).code, ' ') << describe(Cell{row, col});
        }
    }
    for (const auto px : screen.pixels()) {
        ASSERT_EQ(px, 0);
    }
}

TEST_F(GraphicsScreen, TabBlanksTheCellsItPasses) {
    screen.locate(Cell{3, 1});
    screen.print_text("ABCDEFGHIJ", false);
    screen.locate(Cell{3, 2});
    screen.print_text("\tK", false);
    EXPECT_EQ(dump_text(screen), "\n\nA       KJ\n");
}

// The text before the control is lost with the panel, and the rest of the same text goes on from
// the top-left cell. Its five letters leave the cursor in column 6.
TEST_F(GraphicsScreen, ClearControlBlanksTheScreen) {
    screen.draw_panel(Pixel{10, 10}, Pixel{100, 100}, color::red, color::white);
    screen.locate(Cell{20, 20});
    // The literal is split because a hex escape takes every hex digit that follows, and "a" and
    // "f" would count as such.
    screen.print_text("before\x0c"
                      "after",
                      false);
    EXPECT_EQ(dump_text(screen), "after\n");
    EXPECT_EQ(screen.pixel(Pixel{50, 50}), 0);
    EXPECT_EQ(screen.cursor(), (Cell{1, 6}));
}

// Each row r holds its number in column 1 and a band of colour r % 16 over the right half of
// its pixels, so every row's text and pixels can be told apart after a scroll.
void fill_rows(ScreenModel& screen) {
    for (int row = 1; row <= screen.rows(); ++row) {
        // The border has the fill's colour and adds one pixel on each side, so the band covers
        // exactly x 320 to 639 and the row's 16 pixel lines. For row 1 the fill is y 1 to 14 and
        // the band y 0 to 15. Row 16 gets colour 0, a black band.
        screen.draw_panel(Pixel{321, (row - 1) * 16 + 1}, Pixel{638, row * 16 - 2}, row % 16,
                          row % 16);
        screen.locate(Cell{row, 1});
        std::string label = "row ";
        label += std::to_string(row);
        // No line end, since one on the lowest rows would scroll the rows already filled.
        screen.print_text(label, false);
    }
}

// The line end is given on the row of print_at. The last scrolling row is the one above the bottom
// row in both modes.
struct ScrollCase {
    const char* name;
    bool graphics;
    Cell print_at;
    int last_scrolling_row;
};

// The bottom row takes no part in scrolling. A line end on it, or on the row above it, moves the
// rows up to the last scrolling one by one row and puts the cursor at the start of that row, not
// on the bottom one.
TEST(ScreenScroll, NewRowFromTheLastScrollingRowScrollsPixelsAndCells) {
    const ScrollCase cases[] = {
        {"graphics, from row 29", true, {29, 1}, 29},
        {"graphics, from the bottom row", true, {30, 1}, 29},
        {"text mode, from row 24", false, {24, 1}, 24},
        {"text mode, from the bottom row", false, {25, 1}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel screen;
        if (c.graphics) {
            screen.set_mode_graphics();
        }
        fill_rows(screen);
        screen.locate(c.print_at);
        screen.print_text("new", false);
        // A copy taken after "new" is printed and before the line end, so the only difference from
        // the screen below is the scroll.
        const std::vector<std::uint8_t> before(screen.pixels().begin(), screen.pixels().end());
        screen.print_text("", true);

        const int bottom = screen.rows();
        const int last = c.last_scrolling_row;
        ASSERT_EQ(screen.scroll_bottom_row(), last);
        EXPECT_EQ(screen.cursor(), (Cell{last, 1}));
        const std::size_t width = 640;
        for (int y = 0; y < screen.height_px(); ++y) {
            const int row = y / 16 + 1;
            for (int x = 0; x < 640; ++x) {
                const auto at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
                // Rows above the last scrolling row come from one row lower, the last scrolling
                // row is new and black, the bottom row stays.
                std::uint8_t want = 0;
                if (row < last) {
                    want = before[at + 16 * width];
                } else if (row == bottom) {
                    want = before[at];
                }
                ASSERT_EQ(screen.pixel(Pixel{x, y}), want) << "pixel (" << x << ", " << y << ")";
            }
        }
        // The label starts with "row ", four characters, so column 5 holds the first digit of the
        // row's number.
        EXPECT_EQ(screen.cell(Cell{1, 5}).code, '2') << "row 2 moved to row 1";
        EXPECT_EQ(screen.cell(Cell{last, 1}).code, ' ') << "the new row is empty";
        // When "new" was printed on the last scrolling row, it has moved up to here and replaced
        // nothing else. When it was printed on the bottom row, this row holds the label that came
        // up from below, which starts with "r".
        EXPECT_EQ(screen.cell(Cell{last - 1, 1}).code, c.print_at.row == last ? 'n' : 'r');
        EXPECT_EQ(screen.cell(Cell{bottom, 1}).code, c.print_at.row == bottom ? 'n' : 'r')
            << "the bottom row keeps its text";
    }
}

TEST_F(GraphicsScreen, PanelScrollsWithTheText) {
    screen.draw_panel(Pixel{100, 440}, Pixel{200, 450}, color::light_blue, color::white);
    screen.locate(Cell{29, 1});
    screen.print_text("", true);
    EXPECT_EQ(screen.pixel(Pixel{150, 424}), color::light_blue);
    EXPECT_EQ(screen.pixel(Pixel{150, 434}), color::light_blue);
    EXPECT_EQ(screen.pixel(Pixel{150, 423}), color::white) << "the top border moved up too";
    EXPECT_EQ(screen.pixel(Pixel{150, 435}), color::white) << "the bottom border moved up too";
    EXPECT_EQ(screen.pixel(Pixel{150, 436}), 0);
    EXPECT_EQ(screen.pixel(Pixel{150, 448}), 0) << "the scrolled-in row is black";
}

// The first 80 characters fill row 29. The wrap before "b" scrolls them up to row 28, and the
// remaining three start again in row 29, which leaves the cursor in column 4.
TEST_F(GraphicsScreen, WrapOnTheLastScrollingRowScrolls) {
    screen.locate(Cell{29, 1});
    screen.print_text(std::string(80, 'a') + "bcd", false);
    EXPECT_EQ(screen.cell(Cell{28, 80}).code, 'a');
    EXPECT_EQ(screen.cell(Cell{29, 1}).code, 'b');
    EXPECT_EQ(screen.cursor(), (Cell{29, 4}));
}

// Filling the last column only leaves the wrap pending. Scrolling at once would move the x up to
// row 28 before anything else was printed.
TEST_F(GraphicsScreen, LastCellOfTheScreenWithoutLineEndDoesNotScroll) {
    screen.locate(Cell{29, 80});
    screen.print_text("x", false);
    EXPECT_EQ(screen.cell(Cell{29, 80}).code, 'x');
    EXPECT_EQ(screen.cursor(), (Cell{29, 81}));
}

// No colour is set here, so the light grey comes from the mode itself.
TEST(ScreenTextMode, PrintsLightGreyOnBlack) {
    ScreenModel screen;
    screen.set_mode_text();
    screen.print_text("Bye", true);
    EXPECT_EQ(screen.cell(Cell{1, 1}), (CellContent{'B', color::light_grey}));
    EXPECT_EQ(screen.cursor(), (Cell{2, 1}));
    EXPECT_EQ(dump_text(screen), "Bye\n");
}

// The pixels a panel should set, by the rule: the filled rectangle with both corners, then a
// one-pixel frame around it; everything clipped to the screen.
int expected_panel_pixel(int x, int y, int x1, int y1, int x2, int y2, int fill, int border) {
    // Expects ordered corners, x1 <= x2 and y1 <= y2. The fill is tested first because the frame's
    // rectangle, one pixel larger on each side, contains it.
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
        return fill;
    }
    if (x >= x1 - 1 && x <= x2 + 1 && y >= y1 - 1 && y <= y2 + 1) {
        return border;
    }
    return 0;
}

// Both corners belong to the fill. They may be given in either order and may lie off the screen.
struct PanelCase {
    const char* name;
    Pixel top_left;
    Pixel bottom_right;
};

// Compares all 640 by 480 pixels, so a stray pixel far from the panel is found as well. For the
// case past the top-left edge only x 0 to 3 and y 0 to 4 of the fill remain, with the border
// showing at x 4 and y 5. The whole-screen case has its border entirely outside.
TEST_F(GraphicsScreen, PanelFillAndFrame) {
    const PanelCase cases[] = {
        {"frame of the form", {180, 150}, {440, 290}},
        {"single pixel", {50, 60}, {50, 60}},
        {"one pixel wide", {50, 60}, {50, 90}},
        {"touching the top-left edge", {0, 0}, {20, 20}},
        {"past the top-left edge", {-5, -7}, {3, 4}},
        {"touching the bottom-right edge", {600, 450}, {639, 479}},
        {"past the bottom-right edge", {630, 470}, {700, 500}},
        {"whole screen", {0, 0}, {639, 479}},
        {"corners swapped", {440, 290}, {180, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.set_mode_graphics();
        screen.draw_panel(c.top_left, c.bottom_right, color::dark_grey, color::white);
        // Sorted here because expected_panel_pixel needs ordered corners and one case passes them
        // swapped.
        const int x1 = std::min(c.top_left.x_px, c.bottom_right.x_px);
        const int x2 = std::max(c.top_left.x_px, c.bottom_right.x_px);
        const int y1 = std::min(c.top_left.y_px, c.bottom_right.y_px);
        const int y2 = std::max(c.top_left.y_px, c.bottom_right.y_px);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(
                    screen.pixel(Pixel{x, y}),
                    expected_panel_pixel(x, y, x1, y1, x2, y2, color::dark_grey, color::white))
                    << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// Fixed numbers that do not go through expected_panel_pixel, so an error in that rule cannot hide
// one in the model. The frame includes its corners and is one pixel wide: x 179 is white and x 178
// black again.
TEST_F(GraphicsScreen, PanelCornersLiterally) {
    screen.draw_panel(Pixel{180, 150}, Pixel{440, 290}, color::dark_grey, color::white);
    struct Probe {
        Pixel p;
        int color;
    };
    const Probe probes[] = {
        {{180, 150}, color::dark_grey}, {{440, 290}, color::dark_grey}, {{179, 149}, color::white},
        {{441, 291}, color::white},     {{179, 291}, color::white},     {{441, 149}, color::white},
        {{300, 149}, color::white},     {{300, 291}, color::white},     {{178, 200}, color::black},
        {{442, 200}, color::black},     {{300, 148}, color::black},     {{300, 292}, color::black},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(screen.pixel(probe.p), probe.color)
            << "pixel (" << probe.p.x_px << ", " << probe.p.y_px << ")";
    }
}

// The second panel's border lies at x 209 and y 187, one pixel outside its fill. At x 208 the
// first panel's fill must still show.
TEST_F(GraphicsScreen, LaterPanelDrawsOverEarlier) {
    screen.draw_panel(Pixel{180, 150}, Pixel{440, 290}, color::dark_grey, color::white);
    screen.draw_panel(Pixel{210, 188}, Pixel{400, 210}, color::black, color::light_blue);
    EXPECT_EQ(screen.pixel(Pixel{209, 187}), color::light_blue);
    EXPECT_EQ(screen.pixel(Pixel{300, 200}), color::black);
    EXPECT_EQ(screen.pixel(Pixel{208, 187}), color::dark_grey);
}

// Row 10 spans y 144 to 159. The fill from x 80 to 92 covers all of column 11 (80 to 87) but only
// part of column 12 (88 to 95), and the border at x 79 touches the last pixel column of column 10.
// Only the cell that is covered completely loses its character.
TEST_F(GraphicsScreen, PanelBlanksOnlyTheCellsItCovers) {
    screen.locate(Cell{10, 10});
    screen.print_text("ABCD", false);
    // Covers column 11 completely and column 12 only in part.
    screen.draw_panel(Pixel{80, 144}, Pixel{92, 159}, color::red, color::red);
    EXPECT_EQ(screen.cell(Cell{10, 10}).code, 'A') << "border only crosses it";
    EXPECT_EQ(screen.cell(Cell{10, 11}).code, ' ');
    EXPECT_EQ(screen.cell(Cell{10, 12}).code, 'C');
    EXPECT_EQ(screen.cell(Cell{10, 13}).code, 'D');
}

TEST_F(GraphicsScreen, CellBackgroundShowsThePanelBehindTheGlyph) {
    screen.draw_panel(Pixel{160, 160}, Pixel{319, 207}, color::dark_grey, color::white);
    // Cell (12, 25) spans x 192 to 199 and y 176 to 191, well within the panel.
    EXPECT_EQ(screen.cell_background(Cell{12, 25}), color::dark_grey) << "inside the fill";
    EXPECT_EQ(screen.cell_background(Cell{12, 19}), color::black)
        << "left of the panel: the border is one pixel column of eight";
    EXPECT_EQ(screen.cell_background(Cell{5, 5}), color::black);

    // A character printed on the panel has a black cell, as on the PC.
    screen.locate(Cell{12, 25});
    screen.print_text("A", false);
    // Printing has replaced the panel's pixels in the cell, so black is what now lies around the
    // glyph.
    EXPECT_EQ(screen.cell_background(Cell{12, 25}), color::black);

    // A panel drawn over most of a character shows behind it.
    screen.locate(Cell{20, 20});
    screen.print_text("A", false);
    screen.draw_panel(Pixel{152, 304}, Pixel{156, 319}, color::cyan, color::cyan);
    // With its border the panel reaches x 157, six of the cell's eight pixel columns. The last two
    // stay free, so the character is kept although most of its pixels are gone.
    EXPECT_EQ(screen.cell(Cell{20, 20}).code, 'A');
    EXPECT_EQ(screen.cell_background(Cell{20, 20}), color::cyan);
}

TEST_F(GraphicsScreen, CellBackgroundOfTwoColoursHalfAndHalfIsTheLowerOne) {
    // Cell (3, 3): pixels 16..23 across, 32..47 down; its left half red, its right half green.
    screen.draw_panel(Pixel{16, 32}, Pixel{19, 47}, color::red, color::red);
    screen.draw_panel(Pixel{20, 32}, Pixel{23, 47}, color::green, color::green);
    EXPECT_EQ(screen.cell_background(Cell{3, 3}), color::green);
    // Seven rows of red over the green: red has more of the pixels.
    screen.draw_panel(Pixel{16, 32}, Pixel{23, 38}, color::red, color::red);
    screen.draw_panel(Pixel{16, 39}, Pixel{19, 47}, color::red, color::red);
    EXPECT_EQ(screen.cell_background(Cell{3, 3}), color::red);
    // A glyph that fills its cell leaves nothing behind it to see: black.
    screen.locate(Cell{3, 3});
    screen.print_text("\xdb", false);
    EXPECT_EQ(screen.cell_background(Cell{3, 3}), color::black);
}

// Asks only that the number grows, not by how much, since one operation may count several steps.
// Someone who remembers the last version can tell from this that the screen has changed.
TEST_F(GraphicsScreen, VersionRisesOnEveryChange) {
    auto last = screen.version();
    const auto rose = [&](const char* what) {
        const bool up = screen.version() > last;
        last = screen.version();
        return ::testing::AssertionResult(up) << what;
    };
    screen.locate(Cell{2, 2});
    EXPECT_TRUE(rose("locate"));
    screen.set_color(color::red);
    EXPECT_TRUE(rose("set_color"));
    screen.print_text("x", false);
    EXPECT_TRUE(rose("print_text"));
    screen.draw_panel(Pixel{1, 1}, Pixel{5, 5}, 1, 2);
    EXPECT_TRUE(rose("draw_panel"));
    screen.clear_screen();
    EXPECT_TRUE(rose("clear_screen"));
    screen.set_mode_text();
    EXPECT_TRUE(rose("set_mode_text"));
    screen.set_mode_graphics();
    EXPECT_TRUE(rose("set_mode_graphics"));
}

// Clearing resets the cells, the pixels and the cursor, whereas a change of mode resets the colour
// too.
TEST_F(GraphicsScreen, ClearScreenKeepsModeAndColour) {
    screen.set_color(color::yellow);
    screen.draw_panel(Pixel{1, 1}, Pixel{100, 100}, 3, 4);
    screen.locate(Cell{5, 5});
    screen.print_text("x", false);
    screen.clear_screen();
    EXPECT_TRUE(screen.graphics());
    EXPECT_EQ(screen.color(), color::yellow);
    EXPECT_EQ(screen.cursor(), (Cell{1, 1}));
    // A screen without text dumps as an empty string, not as thirty empty lines.
    EXPECT_EQ(dump_text(screen), "");
    EXPECT_EQ(screen.pixel(Pixel{50, 50}), 0);
}

// Column 81 can be reached only by printing: locate stops at column 80, so it never sets up a
// pending wrap.
TEST_F(GraphicsScreen, LocateClampsToTheScreen) {
    screen.locate(Cell{0, 0});
    EXPECT_EQ(screen.cursor(), (Cell{1, 1}));
    screen.locate(Cell{31, 81});
    EXPECT_EQ(screen.cursor(), (Cell{30, 80}));
    screen.set_mode_text();
    screen.locate(Cell{30, 1});
    // The limit follows the mode: row 30 is valid in graphics mode and becomes 25 in text mode.
    EXPECT_EQ(screen.cursor(), (Cell{25, 1}));
}

// The dumps write one character per cell, cut what is blank at the end of a row and leave out the
// empty rows after the last used one. Blanks before or between characters stay, which keeps the
// columns countable.
TEST_F(GraphicsScreen, Dumps) {
    screen.draw_panel(Pixel{16, 32}, Pixel{63, 47}, color::dark_grey, color::dark_grey);
    screen.locate(Cell{1, 3});
    screen.set_color(color::yellow);
    screen.print_text("Hi  there   ", false);
    screen.locate(Cell{4, 2});
    screen.set_color(color::green);
    screen.print_text("\x01", false);
    screen.set_color(color::light_red);
    screen.print_text("Ab", false);

    EXPECT_EQ(dump_text(screen), "  Hi  there\n"
                                 "\n"
                                 "\n"
                                 " \u263A"
                                 "Ab\n");
    // With false as second argument the dump avoids characters outside ASCII and writes "?" for
    // the smiley.
    EXPECT_EQ(dump_text(screen, false), "  Hi  there\n\n\n ?Ab\n");
    // Spaces have no colour digit, so the dump lines up with the text above it: e is yellow, 2
    // green and c light red.
    EXPECT_EQ(dump_colors(screen), "  ee  eeeee\n"
                                   "\n"
                                   "\n"
                                   " 2cc\n");
    // The panel fills columns 3 to 8 of row 3. Its border only touches the cells around it with
    // one line of pixels, too few to count as their background. Black cells before the panel are
    // written as 0, those after it are cut.
    EXPECT_EQ(dump_backgrounds(screen), "\n"
                                        "\n"
                                        "00888888\n");
}

// The used area: every cell drawn into since the mode was set, a space or a panel's edge
// included, with the reserved cells, mirrored about the grid's centre.
TEST(ScreenUsedArea, HoldsWhatWasDrawnCentredOnTheGrid) {
    using console::CellArea;
    // The draw step is a plain function pointer, so the lambdas in the table cannot capture
    // anything and get the screen as their argument.
    struct Case {
        const char* what;
        void (*draw)(ScreenModel&);
        CellArea drawn;
        CellArea used;
    };
    // With 30 rows and 80 columns, row r mirrors to 31 - r and column c to 81 - c. The used area
    // spans the drawn one and its mirror image: a character at (8, 30) has its mirror at (23, 51),
    // so the area runs from one to the other. An area whose last cell lies before its first is
    // empty.
    const Case cases[] = {
        {"nothing drawn", [](ScreenModel&) {}, CellArea{{1, 1}, {0, 0}}, CellArea{{1, 1}, {0, 0}}},
        {"one character",
         [](ScreenModel& s) {
             s.locate({8, 30});
             s.print_text("V", false);
         },
         CellArea{{8, 30}, {8, 30}}, CellArea{{8, 30}, {23, 51}}},
        {"spaces count",
         [](ScreenModel& s) {
             s.locate({23, 23});
             // From column 23 the 58 spaces end exactly in column 80, so the text stays on its
             // row.
             s.print_text(std::string(58, ' '), false);
         },
         CellArea{{23, 23}, {23, 80}}, CellArea{{8, 1}, {23, 80}}},
        // The frame's border lies one pixel outside the fill: y 149 is in row 10, x 441 in
        // column 56.
        {"a panel to its border",
         [](ScreenModel& s) {
             s.draw_panel({180, 150}, {440, 290}, color::dark_grey, color::white);
         },
         CellArea{{10, 23}, {19, 56}}, CellArea{{10, 23}, {21, 58}}},
        {"a reserved area",
         [](ScreenModel& s) {
             // Counts as drawn although no pixel or cell changes.
             s.reserve_area(CellArea{{2, 5}, {3, 6}});
         },
         CellArea{{2, 5}, {3, 6}}, CellArea{{2, 5}, {29, 76}}},
        {"what is overwritten stays drawn",
         [](ScreenModel& s) {
             s.locate({5, 5});
             s.print_text("x", false);
             // Clearing blanks the cell but does not take it out of the area. Only setting a mode
             // does.
             s.clear_screen();
         },
         CellArea{{5, 5}, {5, 5}}, CellArea{{5, 5}, {26, 76}}},
        {"scrolling moves it up with the text",
         [](ScreenModel& s) {
             s.locate({29, 10});
             // The line end on row 29 scrolls the x up to row 28. The area's top follows it while
             // its last row stays 29, so both rows are in it.
             s.print_text("x", true);
         },
         CellArea{{28, 10}, {29, 10}}, CellArea{{2, 10}, {29, 71}}},
        {"a new mode starts afresh",
         [](ScreenModel& s) {
             s.locate({5, 5});
             s.print_text("x", false);
             s.set_mode_graphics();
         },
         CellArea{{1, 1}, {0, 0}}, CellArea{{1, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        ScreenModel screen;
        // Set before the draw step, because setting a mode empties the area.
        screen.set_mode_graphics();
        c.draw(screen);
        const CellArea drawn = screen.drawn_area();
        const CellArea used = screen.used_area();
        EXPECT_EQ(drawn.empty(), c.drawn.empty()) << c.what;
        // Cells are compared only when something was drawn: for an empty area it does not matter
        // which cells it names.
        if (!c.drawn.empty()) {
            EXPECT_EQ(drawn, c.drawn)
                << c.what << ": drawn " << describe(drawn.first) << "-" << describe(drawn.last);
            EXPECT_EQ(used, c.used)
                << c.what << ": used " << describe(used.first) << "-" << describe(used.last);
        }
        EXPECT_EQ(used.empty(), c.used.empty()) << c.what;
    }
}

} // namespace
