/*
 * Takes the weak characters out of the copy history, then uses them to bias the codes of a drill.
 */
#include "copy/review.h"

#include <map>

#include "copy/copy_history.h"
#include "copy/progress_report.h"

namespace kv {

std::string review_chars(std::string_view history_text, std::string_view set) {
  std::map<char, CharCount> counts = recent_counts(parse_history(history_text), kWeakSessions);
  std::erase_if(counts, [&](const auto& entry) { return set.find(entry.first) == set.npos; });
  std::string out;
  for (const WeakChar& w : worst_chars(counts, kReviewChars)) out += w.ch;
  return out;
}

int review_code(int code, std::string_view weak, int set_size, RandomGenerator& rng) {
  if (weak.empty()) return code;
  const int k = rng.uniform(1, set_size + static_cast<int>(weak.size()));
  // For 26 codes and weak "QZ", k runs from 1 to 28: 1 gives Q, 2 gives Z, 3 to 28 keep code.
  return k <= static_cast<int>(weak.size()) ? static_cast<unsigned char>(weak[k - 1]) : code;
}

}  // namespace kv
