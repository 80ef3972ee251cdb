// The help file loader under any bytes: every stored line fits the window and
// holds no tab or line feed, tabs expand to the right stops, and how the file
// arrives in chunks changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_file.h"
#include "help/help_lines.h"

namespace {

std::vector<std::string> texts(const kv::HelpLines& lines) {
  std::vector<std::string> out;
  for (const kv::HelpLine* l = lines.first(); l != lines.tail(); l = l->next) {
    if (l->next->prev != l) __builtin_trap();
    out.emplace_back(l->text());
  }
  if (out.size() != lines.size()) __builtin_trap();
  return out;
}

// A tab at position p (from 1) fills p to p + 8 - (p mod 8); the line is cut
// at the window's width.
void check_expanded(std::string_view line, const std::string& out) {
  if (out.size() > kv::kHelpLineChars || out.find('\t') != std::string::npos) __builtin_trap();
  size_t col = 0;
  for (char c : line) {
    if (col >= out.size()) return;
    if (c == '\t') {
      const size_t p = col + 1, stop = p + 8 - p % 8;
      for (; col < stop && col < out.size(); ++col)
        if (out[col] != ' ') __builtin_trap();
    } else {
      if (out[col++] != c) __builtin_trap();
    }
  }
  if (col != out.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk length; the rest is the file.
  const size_t chunk = data[0] % 17 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  check_expanded(bytes.substr(0, bytes.find('\n')),
                 kv::expand_tabs(bytes.substr(0, bytes.find('\n'))));

  kv::HelpLines whole;
  const kv::HelpLoad load = kv::load_help_text(bytes, whole, 1 << 28);
  if (load != kv::HelpLoad::ok) __builtin_trap();

  kv::HelpLines pieces;
  kv::HelpTextReader reader(pieces);
  for (size_t at = 0; at < bytes.size(); at += chunk)
    if (!reader.feed(bytes.substr(at, chunk))) break;
  reader.finish();

  const std::vector<std::string> a = texts(whole), b = texts(pieces);
  if (a != b || a.empty()) __builtin_trap();
  for (const std::string& line : a)
    if (line.size() > kv::kHelpLineChars || line.find_first_of("\t\n") != std::string::npos)
      __builtin_trap();
  return 0;
}
