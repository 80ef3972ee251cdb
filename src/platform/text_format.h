// printf-style text as a std::string of whatever length it takes: a fixed
// buffer cut a report's long rows (and their newline) without a word.
#pragma once

#include <cstdio>
#include <string>

namespace kv {

template <typename... Args>
std::string format_text(const char* fmt, Args... args) {
  const int size = std::snprintf(nullptr, 0, fmt, args...);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

}  // namespace kv
