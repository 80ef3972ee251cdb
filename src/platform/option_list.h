// The pieces of a setting's list of options, as the environment variables
// that choose a device or a band give them ("PATH,name=value,flag"): the
// list split at its separators, one option's name and value, a whole number
// in a range.
#pragma once

#include <string_view>
#include <vector>

namespace kv {

// The parts of `text` between the separators, empty ones kept: "" is one
// empty part, "a,,b," four.
std::vector<std::string_view> split_list(std::string_view text, char sep);

struct ListOption {
  std::string_view name, value;
  bool has_value = false;  // "name=" has an empty value, "name" none
};
// `text` split at its first "=".
ListOption list_option(std::string_view text);

// True, and `out` set, when all of `text` is a decimal whole number (a "-"
// before it allowed, no "+", no blanks) from lo to hi; `out` is left as it
// was otherwise.
bool whole_number(std::string_view text, int lo, int hi, int& out);

}  // namespace kv
