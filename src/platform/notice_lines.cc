#include "platform/notice_lines.h"

namespace kv {

std::vector<std::string> wrap_notice(std::string_view text, int width) {
  const size_t w = width < 1 ? 1 : static_cast<size_t>(width);
  std::vector<std::string> rows;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;  // a row never starts blank
    if (pos >= text.size()) break;
    size_t len = text.size() - pos;
    if (len > w) {
      // The last blank that still fits ends the row; none: the word is cut.
      const size_t blank = text.substr(pos, w + 1).rfind(' ');
      len = blank != std::string_view::npos && blank > 0 ? blank : w;
    }
    std::string_view row = text.substr(pos, len);
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    rows.emplace_back(row);
    pos += len;
  }
  return rows;
}

}  // namespace kv
