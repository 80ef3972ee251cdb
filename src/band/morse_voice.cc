/*
 * Turns each character's pattern into tone requests with silent ones between, merging neighbouring
 * silences into one.
 */
#include "band/morse_voice.h"

#include <string>

#include "morse/morse_table.h"

namespace kv {

std::vector<ToneRequest> morse_requests(const MorseTable& table, std::string_view text, int hz,
                                        float dot_ticks) {
  std::vector<ToneRequest> out;
  const auto gap = [&](float dots) {
    if (!out.empty() && out.back().silent)
      out.back().ticks += dots * dot_ticks;
    else
      out.push_back({hz, dots * dot_ticks, true});
  };
  for (const char c : text) {
    if (c == ' ') {
      // The character before has left three dots of silence and this adds four to the same
      // request, making seven; leading spaces add nothing.
      if (!out.empty()) gap(4);
      continue;
    }
    const MorseEntry* e = table.find(std::string(1, c));
    if (e == nullptr || e->pattern.empty()) continue;
    for (size_t i = 0; i < e->pattern.size(); ++i) {
      if (i > 0) gap(1);
      out.push_back({hz, (e->pattern[i] == '.' ? 1.0f : 3.0f) * dot_ticks, false});
    }
    gap(3);
  }
  return out;
}

}  // namespace kv
