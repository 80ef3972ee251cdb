#include "terminal/terminal_view.h"

#include <gtest/gtest.h>

#include <set>

namespace kv {
namespace {

TEST(CursesColour, SwapsRedWithBlueAndBrownWithCyan) {
  // PC order 0..15 -> curses (ANSI) numbers.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(curses_colour(pc), expected[pc]) << pc;
}

TEST(CellLook, SixteenColoursKeepBrightBackgrounds) {
  CellLook look = cell_look(Cell{'A', 14, 9, true}, ColourDepth::sixteen);
  EXPECT_EQ(look, (CellLook{11, 12, false, false, true}));
}

TEST(CellLook, EightColoursShowBrightAsBold) {
  EXPECT_EQ(cell_look(Cell{'A', 14, 1, false}, ColourDepth::eight),
            (CellLook{3, 4, true, false, false}));
  // A bright background has no bright form here: it loses its brightness.
  EXPECT_EQ(cell_look(Cell{'A', 4, 9, false}, ColourDepth::eight),
            (CellLook{1, 4, false, false, false}));
}

TEST(CellLook, MonochromeHighlightsTextOnAColouredBackground) {
  EXPECT_EQ(cell_look(Cell{'A', 15, 0, false}, ColourDepth::none),
            (CellLook{-1, -1, true, false, false}));
  EXPECT_EQ(cell_look(Cell{'A', 0, 7, false}, ColourDepth::none),
            (CellLook{-1, -1, false, true, false}));
  EXPECT_EQ(cell_look(Cell{'A', 7, 8, true}, ColourDepth::none),
            (CellLook{-1, -1, false, false, true}));
}

TEST(AsciiFallback, ApproximatesGlyphs) {
  struct Row {
    uint8_t cp437;
    char ascii;
  };
  const Row rows[] = {{'A', 'A'},  {' ', ' '},  {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'},
                      {0xBA, '|'}, {0xC9, '+'}, {0xDA, '+'}, {0xCE, '+'}, {0xDB, '#'},
                      {0xB0, '#'}, {0xFE, '#'}, {0xA4, 'n'}, {0xA5, 'N'}, {0x82, 'e'},
                      {0xA0, 'a'}, {0xAE, '<'}, {0xAF, '>'}, {0x00, ' '}, {0xFF, ' '}};
  for (const Row& r : rows) EXPECT_EQ(ascii_fallback(r.cp437), r.ascii) << int{r.cp437};
}

TEST(AsciiFallback, AlwaysGivesAPrintableCharacter) {
  // Anything else would move the cursor or corrupt the terminal.
  for (int b = 0; b < 256; ++b) {
    char c = ascii_fallback(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
  }
}

TEST(Viewport, LargerTerminalShowsTheGridWholeAtTopLeft) {
  Viewport v = choose_viewport(30, 62, 100, 30, 80, Viewport{});
  EXPECT_FALSE(v.cropped());
  EXPECT_EQ(v.top, 1);
  EXPECT_EQ(v.body_rows, 30);
  EXPECT_EQ(v.pinned_rows, 0);
  EXPECT_EQ(v.left, 1);
  EXPECT_EQ(v.cols, 80);
  EXPECT_EQ(v.terminal_row_of(30), 29);
  EXPECT_EQ(v.grid_row_at(30), 0);
}

TEST(Viewport, SmallTerminalKeepsTheStatusBlockInView) {
  // 80x60 in 40 rows: rows 57-60 stay at the bottom, 36 rows of body above.
  Viewport v = choose_viewport(60, 40, 100, 10, 1, Viewport{});
  EXPECT_TRUE(v.cropped());
  EXPECT_EQ(v.pinned_rows, 4);
  EXPECT_EQ(v.body_rows, 36);
  EXPECT_EQ(v.top, 1);
  EXPECT_EQ(v.grid_row_at(35), 36);
  EXPECT_EQ(v.grid_row_at(36), 57);
  EXPECT_EQ(v.terminal_row_of(60), 39);
  EXPECT_EQ(v.terminal_row_of(40), -1);
}

TEST(Viewport, FollowsTheCursorMovingAsLittleAsPossible) {
  Viewport v = choose_viewport(60, 40, 100, 50, 1, Viewport{});
  EXPECT_EQ(v.top, 15);  // row 50 on the body's last row
  v = choose_viewport(60, 40, 100, 30, 1, v);
  EXPECT_EQ(v.top, 15);  // still in view: no jump
  v = choose_viewport(60, 40, 100, 5, 1, v);
  EXPECT_EQ(v.top, 5);
  // On a status row the body stays where it was.
  v = choose_viewport(60, 40, 100, 58, 1, v);
  EXPECT_EQ(v.top, 5);
  // Another grid size starts afresh.
  v = choose_viewport(30, 20, 100, 3, 1, v);
  EXPECT_EQ(v.top, 1);
  EXPECT_EQ(v.pinned_rows, 1);
}

TEST(Viewport, NarrowTerminalShowsTheCursorColumn) {
  Viewport v = choose_viewport(25, 30, 60, 1, 70, Viewport{});
  EXPECT_TRUE(v.cropped());
  EXPECT_EQ(v.cols, 60);
  EXPECT_EQ(v.left, 11);
  v = choose_viewport(25, 30, 60, 1, 40, v);
  EXPECT_EQ(v.left, 11);
}

TEST(Viewport, EverySizeShowsTheCursorAndTheLastRowOnce) {
  for (int grid : {25, 30, 60}) {
    for (int term = 1; term <= grid + 2; ++term) {
      Viewport v;
      // Walk the cursor down and back up, as output and a page restart do.
      for (int step = 0; step < 2 * grid; ++step) {
        const int cursor = step < grid ? step + 1 : 2 * grid - step;
        v = choose_viewport(grid, term, 80, cursor, 1, v);
        ASSERT_GE(v.terminal_row_of(cursor), 0) << grid << " " << term << " " << cursor;
        if (term >= 2) {
          ASSERT_GE(v.terminal_row_of(grid), 0) << grid << " " << term;
        }
        ASSERT_EQ(v.body_rows + v.pinned_rows, std::min(term, grid));
        std::set<int> rows;
        for (int t = 0; t < v.body_rows + v.pinned_rows; ++t) {
          const int r = v.grid_row_at(t);
          ASSERT_TRUE(r >= 1 && r <= grid);
          ASSERT_EQ(v.terminal_row_of(r), t);
          rows.insert(r);
        }
        ASSERT_EQ(rows.size(), static_cast<size_t>(v.body_rows + v.pinned_rows));
      }
    }
  }
}

// A notice stands under the grid when the terminal has a row to spare;
// otherwise on the body row farthest from the cursor, never on a status row
// nor where the cursor writes.
TEST(NoticeRow, UnderTheGridOrFarFromTheCursorNeverOnTheStatusRows) {
  struct Case {
    int grid, term_rows, cursor_row;
    int want;  // terminal row, from 0
  };
  for (const Case& c : {
           Case{30, 31, 5, 30},   // a row to spare under the grid
           Case{30, 25, 3, 23},   // 80x25: rows 1-24 and the status row 30
           Case{30, 25, 24, 0},   // the cursor low in the body: the top row
           Case{60, 25, 10, 20},  // four status rows pinned under 21 body rows
           Case{60, 25, 58, 0},   // the cursor on a status row
           Case{30, 20, 1, 18},   // a 60x20 window
       }) {
    const Viewport v = choose_viewport(c.grid, c.term_rows, 80, c.cursor_row, 1, Viewport{});
    const int row = notice_row(v, c.term_rows, c.cursor_row);
    EXPECT_EQ(row, c.want) << c.grid << " rows in " << c.term_rows << ", cursor " << c.cursor_row;
    EXPECT_NE(row, v.terminal_row_of(c.cursor_row));
    if (row < v.body_rows + v.pinned_rows) {
      EXPECT_LT(row, v.body_rows) << "over a status row";
    }
  }
}

}  // namespace
}  // namespace kv
