/*
 * Steps a drill's print position across a page; SlotPage clears a full page itself, SeriesPage
 * leaves that to new_page.
 */
#include "drills/slot_page.h"

#include "core/status_line.h"

namespace kv {

bool SlotPage::advance(Session& s) {
  if (++slot_ > slots_) {
    slot_ = 1;
    row_ += 2;
  }
  // After slot 4 of row 27 on a four-slot page, row_ is 29.
  if (slot_ != 1 || row_ <= kLastRow) return false;
  pause_page(s, StatusRow::row30);
  s.screen().clear();
  row_ = 1;
  return true;
}

bool SeriesPage::advance(Session& s) {
  if (++group_ < kGroupsPerLine) return false;
  group_ = 0;
  if (s.page_line < kLinesPerPage) {
    next_line(s);
    return false;
  }
  pause_page(s, StatusRow::row30);
  return true;
}

void SeriesPage::new_page(Session& s) const {
  s.screen().clear();
  s.page_line = 1;
}

}  // namespace kv
