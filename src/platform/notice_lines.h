// Notices for the user are sentences longer than a terminal row: they are
// broken into rows at blanks so the whole sentence can be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// `text` in rows of at most `width` characters (one byte each), broken after
// a blank where one is near; a word longer than a row is cut across rows.
// Blanks at a break are dropped. Nothing for an empty text; width < 1 is 1.
std::vector<std::string> wrap_notice(std::string_view text, int width);

// At most this many bytes of a value the user gave are quoted in a notice.
inline constexpr size_t kNoticeQuoteMax = 60;

// `value` as a notice quotes it: a longer one is cut (on a UTF-8 character
// boundary) with "..." after it, and control characters show as "?", so a
// huge or binary value still leaves a notice of a row or two. Inline: the
// libraries that tell of bad values do not link the terminal.
inline std::string notice_quote(std::string_view value) {
  size_t len = value.size();
  if (len > kNoticeQuoteMax) {
    len = kNoticeQuoteMax;
    while (len > 0 && (static_cast<unsigned char>(value[len]) & 0xC0) == 0x80) --len;
  }
  std::string out(value.substr(0, len));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (len < value.size()) out += "...";
  return out;
}

}  // namespace kv
