/*
 * Converts the fist of an echo session to and from the text of its thirteen columns. Both
 * directions must agree field by field: kNotMeasured is written as an empty field and read back
 * from one, and ratios are held in tenths. Small readers check one field each; read_fist_fields
 * chains them and refuses the whole fist at the first failure.
 */
#include "copy/fist_columns.h"

#include <charconv>

namespace kv {

namespace {

std::string int_text(int v) {
  return v == kNotMeasured ? std::string() : std::to_string(v);
}

// Empty text succeeds with kNotMeasured, so a caller whose column is compulsory must test for that
// value too. The end check refuses trailing text such as "62ms".
bool read_whole(std::string_view text, int& out) {
  if (text.empty()) {
    out = kNotMeasured;
    return true;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// "3.1" as 31; "" as kNotMeasured.
bool read_tenths(std::string_view text, int& out) {
  if (text.empty()) {
    out = kNotMeasured;
    return true;
  }
  // Exactly one character may follow the point: in "3.1" it stands at 1, and 1 + 2 is the length;
  // "3.15" is one longer and fails.
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot + 2 != text.size()) return false;
  int whole = 0, tenth = 0;
  if (!read_whole(text.substr(0, dot), whole) || whole == kNotMeasured ||
      !read_whole(text.substr(dot + 1), tenth) || tenth == kNotMeasured)
    return false;
  out = whole * 10 + tenth;
  return true;
}

// "Q:25 Y:21": printable ASCII characters with a whole per cent each.
bool worst_reads(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(pos, end - pos);
    // After the last entry this passes the end and stops the loop; two blanks in a row give an
    // empty entry, refused below.
    pos = end + 1;
    int v = 0;
    if (entry.size() < 3 || entry[1] != ':' || entry[0] < '!' || entry[0] > '~' ||
        !read_whole(entry.substr(2), v) || v == kNotMeasured)
      return false;
  }
  return true;
}

}  // namespace

int FistColumns::spread() const {
  int sum = 0, n = 0;
  for (int v : {dot_cv, dash_cv, element_cv})
    if (v != kNotMeasured) {
      sum += v;
      ++n;
    }
  // Adding n / 2 rounds to the nearest: 14, 9 and 15 sum to 38, and (38 + 1) / 3 is 13.
  return n == 0 ? kNotMeasured : (sum + n / 2) / n;
}

std::string tenths_text(int x10) {
  if (x10 == kNotMeasured) return {};
  return std::to_string(x10 / 10) + '.' + std::to_string(x10 % 10);
}

// The order here must match the indexes f[0] to f[12] in read_fist_fields.
std::vector<std::string> fist_fields(const FistColumns& f) {
  return {std::to_string(f.wpm),
          int_text(f.dot_ms),
          int_text(f.dash_ms),
          tenths_text(f.dash_dot_x10),
          tenths_text(f.element_gap_x10),
          tenths_text(f.char_gap_x10),
          tenths_text(f.word_gap_x10),
          int_text(f.dot_cv),
          int_text(f.dash_cv),
          int_text(f.element_cv),
          int_text(f.char_cv),
          int_text(f.word_cv),
          f.worst};
}

bool read_fist_fields(const std::vector<std::string>& fields, size_t first, FistColumns& out) {
  if (fields.size() < first + kFistFields) return false;
  const std::string* f = fields.data() + first;
  // Filled apart from out, so a failure halfway leaves the caller's value untouched.
  FistColumns c;
  if (!read_whole(f[0], c.wpm) || c.wpm == kNotMeasured || !read_whole(f[1], c.dot_ms) ||
      !read_whole(f[2], c.dash_ms) || !read_tenths(f[3], c.dash_dot_x10) ||
      !read_tenths(f[4], c.element_gap_x10) || !read_tenths(f[5], c.char_gap_x10) ||
      !read_tenths(f[6], c.word_gap_x10) || !read_whole(f[7], c.dot_cv) ||
      !read_whole(f[8], c.dash_cv) || !read_whole(f[9], c.element_cv) ||
      !read_whole(f[10], c.char_cv) || !read_whole(f[11], c.word_cv) || !worst_reads(f[12]))
    return false;
  c.worst = f[12];
  out = std::move(c);
  return true;
}

}  // namespace kv
