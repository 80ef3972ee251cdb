// The summary screen's text at the end of a copy session (CP437, at most 60
// columns a line): characters sent and right, the speed, the characters
// missed most with their rates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_tally.h"

namespace kv {

inline constexpr size_t kSummaryWeakChars = 5;

// `items_right` names the items copied right ("GRUPOS CORRECTOS"), at most
// 21 characters.
std::vector<std::string> summary_lines(const CopyTally& tally, std::string_view items_right);

}  // namespace kv
