// The settings file reader under any file content: it loads or stops with a
// message, and never yields a value that is not a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings_file.h"
#include "fuzz_folder.h"
#include "platform/console.h"

namespace {

void check_finite(float v) {
  if (!std::isfinite(v)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& folder = kv::fuzzing::FuzzFolder::get();
  folder.write(kv::settings_file_name(),
               std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const kv::PracticeSettings s = kv::load_settings(folder.files, folder.path());
    for (float v : s.reserved_number) check_finite(v);
    for (float v : {s.tone_hz, s.char_pause, s.word_pause, s.dot_ticks, s.dash_ticks, s.silent_hz,
                    s.pileup_min_speed, s.pileup_max_speed, s.vary_speed, s.listen_mode,
                    s.vary_tone, s.pileup_low_hz, s.pileup_high_hz, s.page_pause})
      check_finite(v);
    // No text may hold a line end: it would shift every later line on saving.
    for (const auto& t : s.reserved_text)
      if (t.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    for (const auto& t : s.memories)
      if (t.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (s.series_group.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  } catch (const kv::StopError&) {
  }
  return 0;
}
