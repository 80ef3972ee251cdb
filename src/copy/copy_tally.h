// The running totals of one copy session: characters and items sent and
// right, the misses of every character, the speeds heard.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_compare.h"

namespace kv {

struct CharCount {
  int missed = 0;
  int sent = 0;
  bool operator==(const CharCount&) const = default;
};

// A character with its misses, as the summary and the progress report list them.
struct WeakChar {
  char ch = 0;
  CharCount count;
  bool operator==(const WeakChar&) const = default;
};

// Integer per cent of part in whole, halves rounded up; 0 when whole is 0.
int per_cent(int part, int whole);

// The characters with misses, highest miss rate first (then more misses, then
// the lower code), at most `limit` of them.
std::vector<WeakChar> worst_chars(const std::map<char, CharCount>& counts, size_t limit);

// The highest mean speed a tally gives.
inline constexpr int kMaxCopyWpm = 999;

struct CopyTally {
  int chars_sent = 0, chars_right = 0, chars_extra = 0;
  int items = 0, items_right = 0;
  double speed_sum = 0;               // [wpm], one term an item
  std::map<char, CharCount> by_char;  // blanks are not counted here

  // Adds one item, heard at speed_wpm, with what was copied of it.
  void add(std::string_view item, const ItemScore& score, double speed_wpm);
  int right_per_cent() const { return per_cent(chars_right, chars_sent); }
  // The mean speed of the items, rounded to a whole wpm, at most kMaxCopyWpm;
  // 0 before the first.
  int speed_wpm() const;
};

}  // namespace kv
