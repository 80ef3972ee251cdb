/*
 * Builds callsigns from a prefix row, a drawn suffix length and random letters, sometimes with a
 * portable stem in front. Everything draws on the session's one generator, so adding or reordering
 * a draw changes all that follow from a given state.
 */
#include "vocabulary/callsign.h"

#include "vocabulary/vocabulary.h"

namespace kv {

int draw_suffix_length(RandomGenerator& rng, int row, size_t prefix_length) {
  int n = rng.uniform(1, 3);
  while ((row >= 419 && n == 1) || (prefix_length >= 4 && n == 3)) n = rng.uniform(1, 3);
  return n;
}

int draw_station_suffix_length(RandomGenerator& rng, int row, size_t prefix_length) {
  int n = rng.uniform(1, 3);
  if (row > 418 && n < 2) n = rng.uniform(1, 3);
  // On a row such as 664 this draw may bring back the 1 turned away above.
  if (prefix_length >= 4 && n > 2) n = rng.uniform(1, 3);
  return n;
}

std::string callsign_on_row(Session& s, int row, CallsignStyle style) {
  std::string call(prefix_entry(row).prefix);
  if (call == kHomeCallsign) return call;
  const bool station = style == CallsignStyle::qso_station;
  const int n = station ? draw_station_suffix_length(s.rng, row, call.size())
                        : draw_suffix_length(s.rng, row, call.size());
  // n stays fixed: K1 with n = 1 goes K1A, then K1AB.
  do {
    if (station) s.seed_random();
    for (int i = 0; i < n; ++i) call += static_cast<char>(s.rng.uniform('A', 'Z'));
  } while (call.size() < 4);
  return call;
}

std::string portable_stem(int row) {
  if (row < 1 || row > 232) return "";
  return std::string(prefix_entry(row).prefix.substr(0, row <= 161 ? 2 : 3));
}

std::string make_callsign(Session& s) {
  const int row = s.rng.uniform(1, kPrefixRows);
  std::string call = callsign_on_row(s, row);
  if (call == kHomeCallsign) return call;
  if (s.rng.uniform(1, 15) == 15) {
    s.seed_random();
    // Row 233 gives no stem, and the call then stays plain.
    std::string stem = portable_stem(s.rng.uniform(1, 233));
    if (!stem.empty()) call = stem + "/" + call;
  }
  return call;
}

}  // namespace kv
