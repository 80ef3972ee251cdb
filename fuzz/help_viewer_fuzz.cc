// The help viewer under any file and any paging keys: it shows the file,
// pages, and leaves on Escape with the cursor back, without waiting on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "help/help_viewer.h"
#include "platform/console.h"
#include "testing/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte counts the keys that follow it; the rest is the file.
  const size_t keys = std::min<size_t>(data[0] % 24, size - 1);
  static const unsigned char kScans[] = {kv::scan::kUp,   kv::scan::kDown, kv::scan::kPgUp,
                                         kv::scan::kPgDn, kv::scan::kHome, kv::scan::kEnd};
  kv::testing::FakePlatform p;
  p.keyboard.idle_limit = kv::testing::seconds(10);
  for (size_t i = 1; i <= keys; ++i) {
    const unsigned char k = data[i];
    if (k < 6 * 40) {
      p.keyboard.press(kv::extended_key(kScans[k % 6]));
    } else {
      p.keyboard.press(std::string(1, static_cast<char>(k)));
    }
  }
  p.keyboard.press("\x1B");
  const std::filesystem::path folder = "fuzz";
  p.files.write(folder / "F.HLP",
                std::string_view(reinterpret_cast<const char*>(data) + 1 + keys, size - 1 - keys));
  try {
    if (kv::run_help_viewer(p.platform, {"F.HLP"}, folder, 1 << 26) != 0) __builtin_trap();
  } catch (const kv::testing::KeyboardExhausted&) {
    __builtin_trap();  // Escape did not leave
  }
  if (!p.screen().cursor_visible()) __builtin_trap();
  return 0;
}
