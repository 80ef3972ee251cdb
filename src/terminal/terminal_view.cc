/*
 * Works out how the screen grid appears on a terminal with fewer colours, no Unicode or less room.
 * Nothing here keeps state: choose_viewport builds a Viewport from the sizes, the cursor and the
 * previous Viewport, which the caller hands back so that scrolling stays small. The row mappings
 * and notice_row then read that result, so notice_row needs the same terminal height that the
 * Viewport was chosen for.
 */
#include "terminal/terminal_view.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kv {

int curses_colour(int pc_colour) {
  // Reversing the three low bits turns PC order into curses order, and bit 3 (brightness) carries
  // over: 14 gives kBase[6] + 8 = 11.
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  pc_colour &= 15;
  return kBase[pc_colour & 7] + (pc_colour & 8);
}

CellLook cell_look(const Cell& cell, ColourDepth depth) {
  CellLook look;
  look.blink = cell.blink;
  const int fg = cell.fg & 15, bg = cell.bg & 15;
  switch (depth) {
    case ColourDepth::sixteen:
      look.fg = curses_colour(fg);
      look.bg = curses_colour(bg);
      break;
    case ColourDepth::eight:
      look.fg = curses_colour(fg & 7);
      look.bg = curses_colour(bg & 7);
      look.bold = fg >= 8;
      break;
    case ColourDepth::none:
      look.bold = fg >= 8;
      // Text on any background but black is the highlighted kind.
      look.reverse = bg != 0 && bg != 8;
      break;
  }
  return look;
}

char ascii_fallback(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  // One character for each byte from 0x80 to 0xAF, so the string must stay 48 long; 0x82 reads
  // index 2, 'e'.
  if (b >= 0x80 && b <= 0xAF) return "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"[b - 0x80];
  const char32_t cp = cp437_glyph(b);
  if (cp >= 0x2500 && cp <= 0x257F) {
    if (cp == 0x2500 || cp == 0x2501) return '-';
    if (cp == 0x2550) return '=';
    if (cp == 0x2502 || cp == 0x2503 || cp == 0x2551) return '|';
    return '+';
  }
  if ((cp >= 0x2580 && cp <= 0x259F) || cp == 0x25A0 || cp == 0x25AC) return '#';
  switch (cp) {
    case 0x0000:
    case 0x00A0:
      return ' ';
    case 0x00DF:
      return 'B';
    case 0x00B0:
      return 'o';
    case 0x2219:
    case 0x00B7:
    case 0x2022:
      return '.';
    case 0x00B1:
      return '+';
    case 0x00F7:
      return '/';
    case 0x2248:
      return '~';
    case 0x2265:
    case 0x25BA:
    case 0x2192:
      return '>';
    case 0x2264:
    case 0x25C4:
    case 0x2190:
      return '<';
    case 0x2191:
    case 0x25B2:
      return '^';
    case 0x2193:
    case 0x25BC:
      return 'v';
    default:
      return b < 0x20 ? '*' : '?';
  }
}

int Viewport::grid_row_at(int t) const {
  if (t < 0) return 0;
  if (t < body_rows) return top + t;
  // With 60 grid rows, 36 body rows and 4 pinned, t = 36 gives 60 - 4 + 1 + 0 = 57.
  if (t < body_rows + pinned_rows) return grid_rows - pinned_rows + 1 + (t - body_rows);
  return 0;
}

int Viewport::terminal_row_of(int r) const {
  if (r >= top && r < top + body_rows) return r - top;
  // Without pinned rows this range is empty, and a row outside the body gives -1.
  if (r > grid_rows - pinned_rows && r <= grid_rows)
    return body_rows + r - (grid_rows - pinned_rows + 1);
  return -1;
}

int status_rows_for(int grid_rows) {
  return grid_rows >= 60 ? 4 : 1;
}

int notice_row(const Viewport& v, int term_rows, int cursor_row) {
  const int shown = v.body_rows + v.pinned_rows;
  if (term_rows > shown) return shown;
  if (v.body_rows <= 1) return std::max(term_rows - 1, 0);
  const int at = v.terminal_row_of(cursor_row);
  // In a 24-row body a cursor at 2 puts the notice on row 23, and one at 12 or below puts it on
  // row 0. A cursor out of view or on a pinned row also gives 0.
  const bool low = at < 0 || at >= v.body_rows || 2 * at >= v.body_rows;
  return low ? 0 : v.body_rows - 1;
}

namespace {

// The first of `shown` consecutive positions out of 1..total that holds `at`,
// starting from `first` and moving as little as possible.
int scroll_to(int first, int shown, int total, int at) {
  // With first 1, shown 36 and total 56, at 50 moves first to 15. The final clamp stops at 21, the
  // last start that still fills the view.
  if (at < first) first = at;
  if (at > first + shown - 1) first = at - shown + 1;
  return std::clamp(first, 1, std::max(1, total - shown + 1));
}

}  // namespace

Viewport choose_viewport(int grid_rows, int term_rows, int term_cols, int cursor_row,
                         int cursor_col, const Viewport& previous) {
  Viewport v;
  v.grid_rows = grid_rows;
  term_rows = std::max(term_rows, 1);
  term_cols = std::max(term_cols, 1);
  v.cols = std::min(term_cols, Screen::kCols);
  v.left = scroll_to(previous.grid_rows == grid_rows ? previous.left : 1, v.cols, Screen::kCols,
                     std::clamp(cursor_col, 1, Screen::kCols));
  if (term_rows >= grid_rows) {
    v.body_rows = grid_rows;
    return v;
  }
  // The status rows stay, but never take more than half the terminal.
  v.pinned_rows = std::min(status_rows_for(grid_rows), term_rows / 2);
  v.body_rows = term_rows - v.pinned_rows;
  const int body_total = grid_rows - v.pinned_rows;
  const int start = previous.grid_rows == grid_rows ? previous.top : 1;
  if (cursor_row > body_total) {
    // The terminal is shorter than the grid here, so the upper bound is at least 2 and the clamp's
    // limits stay in order.
    v.top = std::clamp(start, 1, body_total - v.body_rows + 1);  // the cursor is on a status row
  } else {
    v.top = scroll_to(start, v.body_rows, body_total, std::max(cursor_row, 1));
  }
  return v;
}

}  // namespace kv
