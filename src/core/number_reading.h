// Reading numbers typed by the user or held in the settings file, in the
// decimal forms the number writer produces and BASIC-era files contain:
// optional sign, digits, optional point and fraction, optional exponent
// ("800", "-.5", "1E+07", "3.333333E-02").
#pragma once

#include <optional>
#include <string_view>

namespace kv {

// The leading number of text after leading blanks, 0 when there is none
// ("12abc" is 12, "abc" is 0). Values beyond the single-precision range read
// as the largest one of their sign; values too small read as 0.
float leading_number(std::string_view text);

// An answer to a numeric prompt: blanks, one number, blanks. Empty (or only
// blanks) is 0. Anything else is no number (the prompt asks again).
std::optional<float> input_number(std::string_view text);

}  // namespace kv
