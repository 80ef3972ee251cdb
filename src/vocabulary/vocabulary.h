// The built-in word lists: 700 callsign prefixes with their places, and 450
// words (amplifiers, antennas, transceivers, weather words, first names).
// Readers depend on where a row stands, so rows keep their exact order.
#pragma once

#include <string_view>

namespace kv {

inline constexpr int kPrefixRows = 700;
inline constexpr int kWordRows = 450;

struct PrefixEntry {
  std::string_view prefix;  // "K1", "JA3", "3D2S"
  std::string_view place;   // upper-case letters and blanks
};

// Row 1..700 (clamped into range).
PrefixEntry prefix_entry(int row);
// Row 1..450 (clamped into range).
std::string_view word_entry(int row);

}  // namespace kv
