// Text as the tone requests another station sends it: standard Morse timing
// at its own pitch and speed (a dot between elements, three between
// characters, seven between words). Characters not in the table are skipped.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace kv {

struct MorseTable;

std::vector<ToneRequest> morse_requests(const MorseTable& table, std::string_view text, int hz,
                                        float dot_ticks);

}  // namespace kv
