/*
 * Turns the KV_COPY setting into a CopyMode and words the notice for a value it refuses.
 */
#include "copy/copy_practice.h"

#include <string_view>

namespace kv {

bool parse_copy_mode(const char* value, CopyMode& mode) {
  // Set before any test, so a refused value leaves the mode off whatever the caller passed in.
  mode = CopyMode::off;
  const std::string_view v = value == nullptr ? std::string_view() : value;
  if (v.empty() || v == "0") return true;
  if (v == "1") {
    mode = CopyMode::copy;
    return true;
  }
  // Only ASCII letters are folded and blanks are kept, so "ECO" matches but "eco " does not.
  std::string lower(v);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "repaso") {
    mode = CopyMode::review;
    return true;
  }
  if (lower == "eco") {
    mode = CopyMode::echo;
    return true;
  }
  return false;
}

std::string copy_mode_notice(const std::string& value) {
  return "KV_COPY=" + value +
         " no se entiende (use 1 o repaso): los ejercicios siguen sin practica de copia.";
}

}  // namespace kv
