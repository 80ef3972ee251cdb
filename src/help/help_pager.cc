/*
 * Draws a 21-row page of a linked list of lines and moves it by keys. top_ marks the line on the
 * first row; handle_key picks a mover, which changes top_ and then either scrolls one row or calls
 * redraw. Row 21 is written with the window lengthened downwards, and the page window is set again
 * afterwards, because clear, insert_line and delete_line must work on rows 3-23 alone.
 */
#include "help/help_pager.h"

#include "platform/console.h"

namespace kv {

namespace {
constexpr int kTop = 3, kLeft = 2, kBottom = 23, kRight = 79;
// Lines from the top before PgDn turns a whole page; with fewer it goes to
// the end, so a page never shows less than 13 lines.
constexpr int kPageDownReach = 34;
}  // namespace

HelpPager::HelpPager(Screen& screen, const HelpLines& lines)
    : screen_(screen), lines_(lines), top_(lines.first()) {}

void HelpPager::set_page_window() {
  screen_.set_window(kTop, kLeft, kBottom, kRight);
}

// Writing the 21st row with a line end must not scroll the page.
void HelpPager::set_tall_window(int extra_rows) {
  screen_.set_window(kTop, kLeft, kBottom + extra_rows, kRight);
}

void HelpPager::start() {
  top_ = lines_.first();
  // A 78-byte line on row 21 can wrap to row 22 and its line end move on to row 23; two extra rows
  // hold both.
  set_tall_window(2);
  show_page();
  set_page_window();
}

void HelpPager::show_page() {
  const HelpLine* line = top_;
  for (int row = 1; row <= kPageRows && line != lines_.tail(); ++row, line = line->next) {
    screen_.locate(row, 1);
    screen_.print(line->text());
    screen_.newline();
  }
}

void HelpPager::redraw() {
  set_page_window();
  screen_.clear();
  set_tall_window(2);
  show_page();
  set_page_window();
}

bool HelpPager::handle_key(std::string_view key) {
  if (key.size() == 1 && key[0] == kEscape) return false;
  // An empty list stops here, since line_down reads top_->next without a check.
  if (key.size() != 2 || key[0] != '\0' || lines_.size() == 0) return true;
  switch (static_cast<unsigned char>(key[1])) {
    case scan::kUp:
      line_up();
      break;
    case scan::kDown:
      line_down();
      break;
    case scan::kPgUp:
      page_up();
      break;
    case scan::kPgDn:
      page_down();
      break;
    case scan::kHome:
      home();
      break;
    case scan::kEnd:
      end();
      break;
    default:
      break;
  }
  return true;
}

void HelpPager::line_up() {
  if (top_ == lines_.first()) return;
  // Inserting first pushes the old row 21 out of the page window and frees row 1.
  screen_.insert_line(1);
  top_ = top_->prev;
  screen_.locate(1, 1);
  screen_.print(top_->text());
}

void HelpPager::line_down() {
  const HelpLine* bottom = top_;
  int rows = 1;
  while (bottom->next != lines_.tail() && rows < kPageRows) {
    bottom = bottom->next;
    ++rows;
  }
  if (rows < kPageRows || bottom == lines_.last()) return;
  screen_.delete_line(1);
  // One extra row is enough here, as no line end follows the text.
  set_tall_window(1);
  screen_.locate(kPageRows, 1);
  screen_.print(bottom->next->text());
  set_page_window();
  top_ = top_->next;
}

void HelpPager::page_up() {
  if (top_ == lines_.first()) return;
  for (int i = 0; i < kPageRows && top_ != lines_.first(); ++i) top_ = top_->prev;
  redraw();
}

void HelpPager::page_down() {
  int count = 0;
  for (const HelpLine* l = top_; l != lines_.tail() && count < kPageDownReach; l = l->next) ++count;
  if (count >= kPageDownReach) {
    for (int i = 0; i < kPageRows; ++i) top_ = top_->next;
    redraw();
  } else if (count > kPageRows) {
    end();
  }
}

void HelpPager::home() {
  if (top_ == lines_.first()) return;
  top_ = lines_.first();
  redraw();
}

void HelpPager::end() {
  const HelpLine* line = lines_.last();
  int steps = 0;
  while (steps < kPageRows - 1 && line != lines_.first()) {
    line = line->prev;
    ++steps;
  }
  if (steps < kPageRows - 1 || line == top_) return;
  top_ = line;
  redraw();
}

}  // namespace kv
