/*
 * Cuts option text into views without copying, so the parts are valid only as long as the caller's
 * text.
 */
#include "platform/option_list.h"

#include <charconv>

namespace kv {

std::vector<std::string_view> split_list(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    // A separator at the very end leaves an empty text, which the next turn adds as the last part.
    text.remove_prefix(at + 1);
  }
}

ListOption list_option(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, eq), text.substr(eq + 1), true};
}

bool whole_number(std::string_view text, int lo, int hi, int& out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first non-digit, hence the check of end.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace kv
