// The page of the callsign and word drills: a number of slots a row on every
// other row from 1 to 27, then the page pause and a fresh page.
#pragma once

#include "core/session.h"

namespace kv {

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

}  // namespace kv
