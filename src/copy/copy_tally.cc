#include "copy/copy_tally.h"

#include <algorithm>
#include <cmath>

namespace kv {

int per_cent(int part, int whole) {
  if (whole <= 0) return 0;
  return static_cast<int>((200LL * part + whole) / (2LL * whole));
}

std::vector<WeakChar> worst_chars(const std::map<char, CharCount>& counts, size_t limit) {
  std::vector<WeakChar> out;
  for (const auto& [ch, count] : counts)
    if (count.missed > 0 && count.sent > 0) out.push_back({ch, count});
  // a/b > c/d without rounding: a*d > c*b.
  std::stable_sort(out.begin(), out.end(), [](const WeakChar& a, const WeakChar& b) {
    const long long lhs = 1LL * a.count.missed * b.count.sent;
    const long long rhs = 1LL * b.count.missed * a.count.sent;
    if (lhs != rhs) return lhs > rhs;
    return a.count.missed > b.count.missed;
  });
  if (out.size() > limit) out.resize(limit);
  return out;
}

void CopyTally::add(std::string_view item, const ItemScore& score, double speed_wpm) {
  chars_sent += score.sent;
  chars_right += score.right;
  chars_extra += score.extra;
  ++items;
  items_right += score.item_right() ? 1 : 0;
  // A dot of almost no length (from a settings file) gives speeds no ear
  // follows: they count as the highest the history keeps.
  speed_sum += speed_wpm >= 0 ? std::min<double>(speed_wpm, kMaxCopyWpm) : 0;
  for (size_t i = 0; i < item.size() && i < score.marks.size(); ++i) {
    if (item[i] == ' ') continue;
    CharCount& c = by_char[item[i]];
    ++c.sent;
    if (score.marks[i] != CopyMark::right) ++c.missed;
  }
}

int CopyTally::speed_wpm() const {
  return items > 0 ? static_cast<int>(std::lround(speed_sum / items)) : 0;
}

}  // namespace kv
