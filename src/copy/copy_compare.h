// What the student copied against what was sent: the copy is aligned with the
// item by edit distance, so a missing or an extra character counts once
// instead of shifting every character after it into an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class CopyMark { right, wrong, missing };

struct ItemScore {
  std::vector<CopyMark> marks;  // one for each character of the item
  int sent = 0;                 // characters of the item
  int right = 0;
  int extra = 0;  // characters of the copy that stand for none of the item
  bool item_right() const { return right == sent && extra == 0; }
};

// Compares byte by byte; both texts are expected in upper case. Of the
// alignments with fewest errors the one that pairs characters from the end
// first is taken, so "AAB" copied "AB" marks the first A missing.
ItemScore score_copy(std::string_view item, std::string_view copy);

}  // namespace kv
