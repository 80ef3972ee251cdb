/*
 * Keeps a grid of character cells and applies the text output rules to it. Printing goes item by
 * item: print() decides whether the item starts on a new row, put() stores each character, and
 * line_feed() moves down or scrolls. All of them share the window bounds, the cursor in screen
 * coordinates and the pending flag, which marks a row filled to its right edge. set_window() and
 * locate() clamp what they are given, and the unchecked cell() relies on that.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cassert>

#include "platform/number_format.h"

namespace kv {

// Calls enter_mode() directly: mode_ already holds this mode by default, so set_mode() would
// return early and leave the grid without cells.
Screen::Screen() {
  enter_mode(ScreenMode::graphics_80x30);
}

void Screen::set_mode(ScreenMode mode) {
  // The mode in force stays as it is: callers that want a clear ask for it.
  if (mode != mode_) enter_mode(mode);
}

void Screen::enter_mode(ScreenMode mode) {
  mode_ = mode;
  // Set before the grid and the window, since both are sized from it.
  rows_ = mode == ScreenMode::text_80x25 ? 25 : mode == ScreenMode::graphics_80x30 ? 30 : 60;
  cells_.assign(static_cast<size_t>(rows_ * kCols), Cell{});
  reset_window();
  // The new cells carry default colours; this repaints them in the colours in force.
  clear();
}

void Screen::set_colour(int colour) {
  // Keeps the value in 0..31, then splits it: 31 gives colour 15 with blink, 17 gives colour 1
  // with blink.
  colour &= 31;
  fg_ = static_cast<uint8_t>(colour & 15);
  blink_ = (colour & 16) != 0;
}

void Screen::set_background(int colour) {
  bg_ = static_cast<uint8_t>(colour & 15);
}

Cell Screen::blank() const {
  return Cell{' ', fg_, bg_, false};
}

Cell& Screen::cell(int row, int col) {
  // Row by row from 1,1: row 2, column 1 is index 80.
  return cells_[static_cast<size_t>((row - 1) * kCols + (col - 1))];
}

const Cell& Screen::at(int row, int col) const {
  // Static, so the reference returned for a position off the grid stays valid.
  static const Cell outside{};
  if (row < 1 || row > rows_ || col < 1 || col > kCols) return outside;
  return cells_[static_cast<size_t>((row - 1) * kCols + (col - 1))];
}

void Screen::clear() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cell(r, c) = blank();
  cur_row_ = top_;
  cur_col_ = left_;
  pending_ = false;
  ++version_;
}

void Screen::locate(int row, int col) {
  // In a window of rows 3..5, row 2 becomes screen row 4 and row 9 stops at 5.
  cur_row_ = std::clamp(top_ + row - 1, top_, bottom_);
  cur_col_ = std::clamp(left_ + col - 1, left_, right_);
  pending_ = false;
  ++version_;
}

int Screen::row() const {
  if (pending_ && cur_row_ < bottom_) return cur_row_ + 1 - top_ + 1;
  return cur_row_ - top_ + 1;
}

int Screen::col() const {
  if (pending_ && cur_row_ < bottom_) return 1;
  return cur_col_ - left_ + 1;
}

int Screen::cursor_screen_row() const {
  return row() + top_ - 1;
}
int Screen::cursor_screen_col() const {
  return col() + left_ - 1;
}

void Screen::scroll_up() {
  // Goes from the top down so that each row is read before it is overwritten; insert_line() needs
  // the opposite order.
  for (int r = top_; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cell(r, c) = cell(r + 1, c);
  for (int c = left_; c <= right_; ++c) cell(bottom_, c) = blank();
}

void Screen::line_feed() {
  // Dropping the pending state here makes a line end after a full row move down one row, not two.
  pending_ = false;
  cur_col_ = left_;
  if (cur_row_ < bottom_) {
    ++cur_row_;
  } else {
    scroll_up();
  }
}

void Screen::put(uint8_t ch) {
  // The wrap put off by the previous character happens now, so filling the last row does not
  // scroll by itself.
  if (pending_) line_feed();
  cell(cur_row_, cur_col_) = Cell{ch, fg_, bg_, blink_};
  if (cur_col_ < right_) {
    ++cur_col_;
  } else {
    pending_ = true;
  }
}

void Screen::print(std::string_view item) {
  if (!fits_on_row(static_cast<int>(item.size()))) line_feed();
  for (char ch : item) put(static_cast<uint8_t>(ch));
  ++version_;
}

void Screen::newline() {
  line_feed();
  ++version_;
}

void Screen::print_line(std::string_view item) {
  print(item);
  newline();
}

void Screen::print_number(float value) {
  print(plain_number(value));
}

void Screen::print_picture(std::string_view picture, double value) {
  print(picture_number(picture, value));
}

void Screen::print_repeat(uint8_t ch, int n) {
  print(std::string(static_cast<size_t>(std::max(n, 0)), static_cast<char>(ch)));
}

void Screen::set_window(int top, int left, int bottom, int right) {
  top_ = std::clamp(top, 1, rows_);
  // Clamped against the top just stored, so the window keeps at least one row; the columns work
  // the same way.
  bottom_ = std::clamp(bottom, top_, rows_);
  left_ = std::clamp(left, 1, kCols);
  right_ = std::clamp(right, left_, kCols);
  cur_row_ = top_;
  cur_col_ = left_;
  pending_ = false;
  ++version_;
}

void Screen::reset_window() {
  set_window(1, 1, rows_, kCols);
}

void Screen::insert_line(int window_row) {
  int r0 = std::clamp(top_ + window_row - 1, top_, bottom_);
  for (int r = bottom_; r > r0; --r)
    for (int c = left_; c <= right_; ++c) cell(r, c) = cell(r - 1, c);
  for (int c = left_; c <= right_; ++c) cell(r0, c) = blank();
  ++version_;
}

void Screen::delete_line(int window_row) {
  int r0 = std::clamp(top_ + window_row - 1, top_, bottom_);
  for (int r = r0; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cell(r, c) = cell(r + 1, c);
  for (int c = left_; c <= right_; ++c) cell(bottom_, c) = blank();
  ++version_;
}

std::string Screen::row_text(int row) const {
  return text_at(row, 1, kCols);
}

std::string Screen::text_at(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= kCols; ++c) out += static_cast<char>(at(row, c).ch);
  return out;
}

}  // namespace kv
