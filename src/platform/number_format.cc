/*
 * Reduces a value to at most seven rounded digits and a power of ten, then lays these out in fixed
 * or exponent form.
 */
#include "platform/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv {

std::string number_digits(float value) {
  double v = std::fabs(static_cast<double>(value));
  if (v == 0.0 || std::isnan(v)) return "0";
  if (std::isinf(v)) return "1.701412E+38";  // the largest the file form knows
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", v);  // d.dddddde±XX
  std::string mant;
  mant += buf[0];
  // Skips the point at buf[1]; the exponent with its sign starts at buf[9], after the "e".
  mant.append(buf + 2, 6);
  int exp10 = std::atoi(buf + 9);  // power of ten of d1
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  const int n = static_cast<int>(mant.size());
  const int e = exp10 - (n - 1);  // power of ten of the last digit
  std::string out;
  // n + e is the number of digits before the point. 0.05 has n 1 and e -2, so one zero follows the
  // point: ".05". 0.03333333 has e -8 and takes the exponent form.
  if (e >= -7 && e <= 7 && n + e <= 7) {
    if (e >= 0) {
      out = mant + std::string(static_cast<size_t>(e), '0');
    } else if (-n < e) {
      out = mant.substr(0, static_cast<size_t>(n + e)) + "." +
            mant.substr(static_cast<size_t>(n + e));
    } else {
      out = "." + std::string(static_cast<size_t>(-(n + e)), '0') + mant;
    }
    return out;
  }
  out += mant[0];
  if (n > 1) out += "." + mant.substr(1);
  char ebuf[16];
  std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  return out + ebuf;
}

std::string plain_number(float value) {
  // Negative zero is not below 0, so it gets the blank.
  return std::string(value < 0 ? "-" : " ") + number_digits(value) + " ";
}

std::string picture_number(std::string_view picture, double value) {
  size_t width = 0;
  while (width < picture.size() && picture[width] == '#') ++width;
  std::string digits;
  if (std::isnan(value)) {
    digits = "0";
  } else {
    double r = std::round(value);
    if (std::fabs(r) >= 1e15) {
      digits = (r < 0 ? "-" : "") + number_digits(static_cast<float>(std::fabs(r)));
    } else {
      char buf[32];
      // -0.4 rounds to negative zero, which would print as "-0".
      std::snprintf(buf, sizeof buf, "%.0f", r == 0.0 ? 0.0 : r);
      digits = buf;
    }
  }
  std::string out;
  // A minus sign takes up a '#' position: -15 in "##" gives "%-15".
  if (digits.size() > width) {
    out = "%" + digits;
  } else {
    out = std::string(width - digits.size(), ' ') + digits;
  }
  out.append(picture.substr(width));
  return out;
}

}  // namespace kv
