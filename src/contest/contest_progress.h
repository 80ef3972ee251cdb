// The contest runs' part of `kv37 --progreso`: the latest runs with their
// QSOs, errors, multipliers, score and best rate, and the best of them all.
#pragma once

#include <string>
#include <string_view>

namespace kv {

inline constexpr size_t kContestRunsShown = 10;

// UTF-8 text at most 80 columns wide; "" when there is no run yet.
std::string contest_progress_text(std::string_view history_text);

}  // namespace kv
