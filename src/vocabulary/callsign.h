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

// The QSO stations' rule: uniform(1..3), drawn again once if row > 418 and
// n < 2, then once more if the prefix has four or more characters and n > 2;
// the second draw stands whatever it gives.
int draw_station_suffix_length(RandomGenerator& rng, int row, size_t prefix_length);

enum class CallsignStyle {
  drill,        // draw_suffix_length
  qso_station,  // draw_station_suffix_length, seed_random() before every round
};

// The prefix of `row` with its suffix: the home callsign unchanged, otherwise
// rounds of n letters A-Z until the callsign has at least four characters.
std::string callsign_on_row(Session& s, int row, CallsignStyle style = CallsignStyle::drill);

// The portable stem taken from prefix row 1..233: the first two characters
// of its prefix for rows 1-161, the first three for 162-232, "" for 233 and
// any other row.
std::string portable_stem(int row);

// One callsign of the callsign drill: a row uniform(1..700) with its suffix;
// one time in fifteen (not for the home callsign) a portable stem from a row
// uniform(1..233) goes in front with a "/": "LW3ABC", "K1AB", "3B6/JA3XY".
std::string make_callsign(Session& s);

}  // namespace kv
