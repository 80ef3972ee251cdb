#include "core/number_reading.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

namespace kv {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Length of the number at the start of text (0 when none), and its value.
size_t scan_number(std::string_view text, float& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string plain = "0";  // from_chars wants no sign and a digit before the point
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) plain += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    plain += text[i++];
    while (i < text.size() && is_digit(text[i])) plain += text[i++], ++digits;
  }
  if (digits == 0) {
    value = 0;
    return 0;
  }
  // An exponent counts only when digits follow it ("5E" is 5 followed by "E").
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    size_t exp_digits = 0;
    while (j < text.size() && is_digit(text[j])) exp += text[j++], ++exp_digits;
    if (exp_digits > 0) {
      plain += exp;
      i = j;
    }
  }
  float v = 0;
  auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the exponent's sign in a wider type.
    double d = 0;
    auto wide = std::from_chars(plain.data(), plain.data() + plain.size(), d);
    bool huge = wide.ec == std::errc() ? d > 1.0 : plain.find("e-") == std::string::npos;
    v = huge ? std::numeric_limits<float>::max() : 0.0f;
  } else if (res.ec != std::errc()) {
    v = 0;
  }
  value = negative ? -v : v;
  return i;
}

}  // namespace

float leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  float v = 0;
  scan_number(text.substr(i), v);
  return v;
}

std::optional<float> input_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i == text.size()) return 0.0f;
  float v = 0;
  size_t n = scan_number(text.substr(i), v);
  if (n == 0) return std::nullopt;
  i += n;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  return v;
}

}  // namespace kv
