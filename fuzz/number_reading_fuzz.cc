// Number reading under any text: always a finite value; an answer taken as a
// number is the same number the file reader sees and the C library reads;
// a value written and read again stays within the 7 digits the file keeps.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/number_reading.h"
#include "platform/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const float lead = kv::leading_number(text);
  if (!std::isfinite(lead)) __builtin_trap();

  if (const auto typed = kv::input_number(text)) {
    if (!std::isfinite(*typed)) __builtin_trap();
    if (*typed != lead && !(*typed == 0 && lead == 0)) __builtin_trap();
    // Only plain decimal text is accepted, which the C library reads alike.
    if (text.find_first_not_of(" \t") != std::string::npos) {
      errno = 0;
      const float c = std::strtof(text.c_str(), nullptr);
      if (errno == 0 && c != *typed) __builtin_trap();
    }
  }

  // What the file keeps of a value (7 digits) reads back within a unit of the
  // 7th digit. A float does not always read back to the same 7 digits (1E+28
  // reads as 9.99999944E+27), but a value written twice settles.
  const std::string once = kv::plain_number(lead);
  const float again = kv::leading_number(once);
  if (!kv::input_number(once) || *kv::input_number(once) != again) __builtin_trap();
  if (std::fabs(again - lead) > 6e-7f * std::fmax(std::fabs(lead), std::fabs(again)))
    __builtin_trap();
  const std::string twice = kv::plain_number(again);
  if (kv::plain_number(kv::leading_number(twice)) != twice) __builtin_trap();
  return 0;
}
