// How numbers are written as text: on the screen and in the settings file.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The digits of a single-precision value: at most 7 significant digits,
// trailing zeros dropped, no zero before the point; fixed form while it needs
// no more than 7 digit places, otherwise the exponent form ("1E+07",
// "3.333333E-02"). No sign: "800", "1.745833", ".2116162", "0".
std::string number_digits(float value);

// Plain form: a sign position (blank or "-"), the digits, one blank: " 5 ".
std::string plain_number(float value);

// Picture form: each '#' of the leading run of '#' is one digit position; the
// value is rounded to a whole number and right-aligned there; what follows the
// run is copied. A value too wide is written whole after a "%".
// ("####", 800) -> " 800"; ("## ", 15) -> "15 "; ("##", 123) -> "%123".
std::string picture_number(std::string_view picture, double value);

}  // namespace kv
