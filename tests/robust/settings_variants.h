// Damaged forms of the delivered settings file, one a case: each number line
// set to 0, negative, huge, not a number, empty; each text line empty and a
// mebibyte long; the file cut after each line. For whole-program tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::testing {

struct SettingsVariant {
  std::string name;    // readable, usable as a test name: "line16_huge"
  std::string bytes;   // the whole file
  bool starts = true;  // false: the program must stop with `stop_message`
  std::string stop_message;
  // A huge pause or element length: sending is as slow as the slowest the
  // configuration allows, or one sound of the longest the tone output plays.
  bool slow = false;
};

// Test output names the case, never its megabytes.
inline void PrintTo(const SettingsVariant& v, std::ostream* os) {
  *os << v.name;
}

// The delivered settings file (data/settings.005 of the source tree).
std::string delivered_settings();

// Every variant of `file` (35 CR LF lines).
std::vector<SettingsVariant> settings_variants(const std::string& file);

}  // namespace kv::testing
