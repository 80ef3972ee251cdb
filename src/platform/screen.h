// The screen grid every program draws into: 80 columns of CP437 cells in one
// of three modes, with the text output rules all screens share. The terminal
// renderer shows it; tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The 16 colours of the PC, by their number in set_colour and the cells; a
// foreground plus `blink` blinks.
namespace colour {
inline constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6,
                     light_grey = 7, dark_grey = 8, light_blue = 9, light_green = 10,
                     light_cyan = 11, light_red = 12, light_magenta = 13, yellow = 14, white = 15;
inline constexpr int blink = 16;
}  // namespace colour

enum class ScreenMode {
  text_80x25,      // configuration screen, help viewer, file-name prompt
  graphics_80x30,  // menus and listening drills
  graphics_80x60,  // QSO simulator, keyboard and text sending
};

struct Cell {
  uint8_t ch = ' ';  // CP437 byte
  uint8_t fg = 7;    // 0..15, PC order
  uint8_t bg = 0;    // 0..15
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// Rows and columns count from 1. Positions given to locate() and reported by
// row()/col() are relative to the current window (the whole screen unless
// set_window() narrowed it).
class Screen {
 public:
  static constexpr int kCols = 80;

  Screen();

  // Selects a mode: resizes, resets the window and cursor, clears. Colours
  // stay. The mode already in force is kept as it is, grid and all.
  void set_mode(ScreenMode mode);
  ScreenMode mode() const { return mode_; }
  int rows() const { return rows_; }
  int cols() const { return kCols; }

  // Foreground 0..15; 16..31 is the same colour blinking.
  void set_colour(int colour);
  void set_background(int colour);
  int colour() const { return fg_ + (blink_ ? 16 : 0); }
  int background() const { return bg_; }

  // Clears the window in the current background and homes the cursor.
  void clear();
  void locate(int row, int col);
  // Where the next character goes. After output that filled the window's last
  // column the cursor is pending: it reports the start of the next row (or
  // the last column when on the window's last row).
  int row() const;
  int col() const;
  // Whether print(item) of `width` characters stays on the cursor's row (a
  // wider item than the rest of the row starts the next one).
  bool fits_on_row(int width) const {
    const int left_on_row = pending_ ? 0 : right_ - cur_col_ + 1;
    return (!pending_ && cur_col_ == left_) || width <= left_on_row;
  }

  // One text item: written from column 1 of the next row when it does not fit
  // in the rest of this one, unless the cursor is already at column 1.
  void print(std::string_view item);
  // A line end: column 1 of the next row, scrolling on the window's last row.
  void newline();
  // print(item) then newline().
  void print_line(std::string_view item);
  void print_number(float value);                              // plain form, one item
  void print_picture(std::string_view picture, double value);  // picture form, one item
  // Writes n copies of a character as one item.
  void print_repeat(uint8_t ch, int n);

  // Text window: writes, clears, scrolls and line insertions stay inside it.
  void set_window(int top, int left, int bottom, int right);
  void reset_window();
  int window_top() const { return top_; }
  int window_bottom() const { return bottom_; }
  // Inserts a blank row at window row r, shifting the rows below down (the
  // bottom row is lost); delete_line does the reverse. Blank rows take the
  // current background.
  void insert_line(int window_row);
  void delete_line(int window_row);

  void set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    ++version_;
  }
  bool cursor_visible() const { return cursor_visible_; }

  // Absolute screen cells, for renderers and tests.
  const Cell& at(int row, int col) const;
  // The characters of a screen row as CP437 text, trailing blanks kept.
  std::string row_text(int row) const;
  // The characters of a screen row from col, len columns.
  std::string text_at(int row, int col, int len) const;
  // Absolute cursor position (screen coordinates), for renderers.
  int cursor_screen_row() const;
  int cursor_screen_col() const;

  // Bumped by every change, so a renderer can skip unchanged frames.
  uint64_t version() const { return version_; }

 private:
  void put(uint8_t ch);
  void line_feed();  // to column 1 of the next window row, scrolling at the bottom
  void scroll_up();
  Cell blank() const;
  Cell& cell(int row, int col);

  void enter_mode(ScreenMode mode);

  ScreenMode mode_ = ScreenMode::graphics_80x30;
  int rows_ = 30;
  std::vector<Cell> cells_;
  int top_ = 1, left_ = 1, bottom_ = 30, right_ = kCols;  // window, screen coordinates
  int cur_row_ = 1, cur_col_ = 1;                         // screen coordinates
  bool pending_ = false;
  uint8_t fg_ = 7, bg_ = 0;
  bool blink_ = false;
  bool cursor_visible_ = true;
  uint64_t version_ = 0;
};

}  // namespace kv
