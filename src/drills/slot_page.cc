#include "drills/slot_page.h"

#include "core/status_line.h"

namespace kv {

bool SlotPage::advance(Session& s) {
  if (++slot_ > slots_) {
    slot_ = 1;
    row_ += 2;
  }
  if (slot_ != 1 || row_ <= kLastRow) return false;
  pause_page(s, StatusRow::row30);
  s.screen().clear();
  row_ = 1;
  return true;
}

}  // namespace kv
