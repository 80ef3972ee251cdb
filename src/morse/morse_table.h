// The two Morse character tables: the practice table of kv37 (echo after the
// tones) and the transmission table of kv39 (echo before them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct MorseEntry {
  std::vector<std::string> keys;  // one key, or two alternatives
  std::string pattern;            // '.' and '-'
  std::string echo;               // what is printed
  bool extra_gap = false;         // one more dot of silence before the character gap
};

struct MorseTable {
  std::vector<MorseEntry> entries;  // searched in order
  bool echo_first = false;          // print the echo before sounding

  // The first entry with a key equal to c (exact, whole string), or null.
  const MorseEntry* find(std::string_view c) const;
};

const MorseTable& practice_table();
const MorseTable& transmission_table();

}  // namespace kv
