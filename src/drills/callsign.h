// Random amateur callsigns built on the prefix table: the suffix rules that
// the callsign drill and the QSO stations share, and the portable stems.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/random_generator.h"
#include "core/session.h"

namespace kv {

inline constexpr std::string_view kHomeCallsign = "Q0XYZ";

// Suffix letters for a prefix drawn from prefix row `row`: uniform(1..3),
// drawn again as often as needed while row >= 419 and n == 1 or while the
// prefix has four or more characters and n == 3. So rows 420-700 get two or
// three letters, four-character prefixes one or two (exactly two on 420-700).
int draw_suffix_length(RandomGenerator& rng, int row, size_t prefix_length);

// The prefix of `row` with its suffix: the home callsign unchanged, otherwise
// rounds of n letters A-Z (n from draw_suffix_length) until the callsign has
// at least four characters. With reseed_each_round, seed_random() runs before
// every round, as the QSO stations do.
std::string callsign_on_row(Session& s, int row, bool reseed_each_round = false);

// The portable stem taken from prefix row 1..233: the first two characters
// of its prefix for rows 1-161, the first three for 162-232, "" for 233 and
// any other row.
std::string portable_stem(int row);

// One callsign of the callsign drill: a row uniform(1..700) with its suffix;
// one time in fifteen (not for the home callsign) a portable stem from a row
// uniform(1..233) goes in front with a "/": "LW3ABC", "K1AB", "3B6/JA3XY".
std::string make_callsign(Session& s);

}  // namespace kv
