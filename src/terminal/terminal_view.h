// How the terminal shows the screen grid, apart from the terminal itself: PC
// colours as curses colour numbers and attributes, ASCII stand-ins for CP437
// glyphs where the terminal cannot show Unicode, and which part of the grid a
// terminal smaller than it shows.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace kv {

// The curses colour number (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, +8 bright) of PC colour 0..15, whose
// order swaps red with blue and brown with cyan.
int curses_colour(int pc_colour);

enum class ColourDepth {
  none,     // monochrome: bold and reverse only
  eight,    // 8 colours: bright foregrounds as bold, backgrounds lose brightness
  sixteen,  // the 16-colour palette
};

struct CellLook {
  int fg = -1, bg = -1;  // curses colour numbers; -1 without colours
  bool bold = false, reverse = false, blink = false;
  bool operator==(const CellLook&) const = default;
};

CellLook cell_look(const Cell& cell, ColourDepth depth);

// A printable ASCII character close to the glyph of a CP437 byte (box lines
// as '-', '=', '|', '+', blocks as '#', accented letters without accents).
char ascii_fallback(uint8_t cp437);

// The part of the grid on the terminal. Rows and columns of the grid count
// from 1, terminal rows and columns from 0. The body (grid rows top ..
// top + body_rows - 1) fills the terminal from its first row; under it stand
// the grid's last pinned_rows rows (the status rows) when the grid is taller
// than the terminal.
struct Viewport {
  int grid_rows = 0;
  int top = 1, body_rows = 0, pinned_rows = 0;
  int left = 1, cols = 0;

  bool cropped() const { return body_rows + pinned_rows < grid_rows || cols < Screen::kCols; }
  // The grid row on terminal row t, or 0 when it shows none.
  int grid_row_at(int t) const;
  // The terminal row of grid row r, or -1 when it is not shown.
  int terminal_row_of(int r) const;
  bool operator==(const Viewport&) const = default;
};

// How many of the grid's last rows hold status lines that stay in view: the
// status block of the 60-row screens spans its last four rows.
int status_rows_for(int grid_rows);

// Chooses the viewport that shows the cursor, moving as little as possible
// from `previous` (the last frame's viewport) so the picture does not jump.
Viewport choose_viewport(int grid_rows, int term_rows, int term_cols, int cursor_row,
                         int cursor_col, const Viewport& previous);

// The terminal row (from 0) for a notice: the first row under the grid when
// the terminal has one to spare; otherwise the body row farthest from the
// cursor's, so that it hides neither the status rows nor where the program
// writes.
int notice_row(const Viewport& v, int term_rows, int cursor_row);

}  // namespace kv
