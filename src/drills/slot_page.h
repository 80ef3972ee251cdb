// The pages of the listening drills in copy and echo practice: the slots of
// the callsign and word drills, and the rows of groups of the random series.
#pragma once

#include "core/session.h"

namespace kv {

// A number of slots a row on every other row from 1 to 27, then the page
// pause and a fresh page.
class SlotPage {
 public:
  SlotPage(int slots, int slot_width) : slots_(slots), slot_width_(slot_width) {}

  int row() const { return row_; }
  int column() const { return 1 + slot_width_ * (slot_ - 1); }
  // Moves to the next slot. When the page is full it pauses (row 30), clears
  // the screen and returns true, so the caller can set the new page up.
  bool advance(Session& s);

 private:
  static constexpr int kLastRow = 27;  // 14 rows: 1, 3, ... 27
  int slots_, slot_width_;
  int slot_ = 1, row_ = 1;
};

// Groups of five, 13 a row on every other row (s.page_line counts the rows),
// 14 rows a page.
class SeriesPage {
 public:
  static constexpr int kGroupLength = 5;

  int row(const Session& s) const { return 2 * s.page_line - 1; }
  int column() const { return 1 + (kGroupLength + 1) * group_; }
  // Moves past the group just marked. When the page is full it pauses (row
  // 30) and returns true: the caller looks for Escape, then calls new_page.
  bool advance(Session& s);
  void new_page(Session& s) const;

 private:
  static constexpr int kGroupsPerLine = 13;
  static constexpr int kLinesPerPage = 14;
  int group_ = 0;
};

}  // namespace kv
