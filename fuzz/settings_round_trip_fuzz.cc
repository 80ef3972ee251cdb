// Whatever a settings file holds, saving what was loaded and loading it again
// gives the same record: texts byte for byte, numbers to the 7 significant
// digits the file keeps; and from the second save on the file stays the same
// (a float need not read back to the 7 digits written for it: 1E+28).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_file.h"
#include "fuzz_folder.h"
#include "platform/console.h"

namespace {

void same_number(float a, float b) {
  if (a == b) return;
  const float scale = std::fmax(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) > 6e-7f * scale) __builtin_trap();
}

void same_record(const kv::PracticeSettings& a, const kv::PracticeSettings& b) {
  if (a.reserved_text != b.reserved_text || a.series_group != b.series_group ||
      a.memories != b.memories)
    __builtin_trap();
  for (size_t i = 0; i < a.reserved_number.size(); ++i)
    same_number(a.reserved_number[i], b.reserved_number[i]);
  same_number(a.tone_hz, b.tone_hz);
  same_number(a.char_pause, b.char_pause);
  same_number(a.word_pause, b.word_pause);
  same_number(a.dot_ticks, b.dot_ticks);
  same_number(a.dash_ticks, b.dash_ticks);
  same_number(a.silent_hz, b.silent_hz);
  same_number(a.pileup_min_speed, b.pileup_min_speed);
  same_number(a.pileup_max_speed, b.pileup_max_speed);
  same_number(a.vary_speed, b.vary_speed);
  same_number(a.listen_mode, b.listen_mode);
  same_number(a.vary_tone, b.vary_tone);
  same_number(a.pileup_low_hz, b.pileup_low_hz);
  same_number(a.pileup_high_hz, b.pileup_high_hz);
  same_number(a.page_pause, b.page_pause);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& folder = kv::fuzzing::FuzzFolder::get();
  folder.write(kv::settings_file_name(),
               std::string_view(reinterpret_cast<const char*>(data), size));
  kv::PracticeSettings first;
  try {
    first = kv::load_settings(folder.files, folder.path());
  } catch (const kv::StopError&) {
    return 0;  // not a settings file: nothing to keep
  }
  kv::save_settings(folder.files, first, folder.path());
  const kv::PracticeSettings second = kv::load_settings(folder.files, folder.path());
  same_record(first, second);
  kv::save_settings(folder.files, second, folder.path());
  const kv::PracticeSettings third = kv::load_settings(folder.files, folder.path());
  if (kv::settings_file_text(third) != kv::settings_file_text(second)) __builtin_trap();
  return 0;
}
