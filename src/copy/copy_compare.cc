/*
 * Fills an edit-distance table for the item and the copy, then walks back from its last cell to
 * mark the characters of the item and count the extra ones. Time and memory grow with the product
 * of the two lengths.
 */
#include "copy/copy_compare.h"

#include <algorithm>

namespace kv {

ItemScore score_copy(std::string_view item, std::string_view copy) {
  const size_t n = item.size(), m = copy.size();
  // cost[i][j]: fewest errors between the first i of the item and the first j of the copy.
  std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1));
  for (size_t i = 0; i <= n; ++i) cost[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) cost[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      cost[i][j] = std::min({cost[i - 1][j - 1] + (item[i - 1] == copy[j - 1] ? 0 : 1),
                             cost[i - 1][j] + 1, cost[i][j - 1] + 1});

  ItemScore score;
  score.sent = static_cast<int>(n);
  score.marks.assign(n, CopyMark::missing);
  size_t i = n, j = m;
  while (i > 0 || j > 0) {
    // The diagonal is tried first and wins ties: "AB" copied "BA" costs 2 either way and becomes
    // two wrong marks, not one right, one missing and one extra.
    if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (item[i - 1] == copy[j - 1] ? 0 : 1)) {
      const bool same = item[i - 1] == copy[j - 1];
      score.marks[i - 1] = same ? CopyMark::right : CopyMark::wrong;
      score.right += same ? 1 : 0;
      --i;
      --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      --i;  // stays missing
    } else {
      ++score.extra;
      --j;
    }
  }
  return score;
}

}  // namespace kv
