// Line entry and key handling under any key sequence: bytes become keys
// (0 starts an extended key), ended by Enter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "testing/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::testing::FakePlatform p;
  p.keyboard.idle_limit = kv::testing::seconds(1);
  p.console.set_caps_lock(size > 0 && (data[0] & 1));
  p.console.program_function_key(1, "j");
  p.console.program_function_key(12, "u");
  for (size_t i = 0; i < size; ++i) {
    // A zero takes the byte after it as its scan code, so 00 48 is one two-byte key and the index
    // moves past both. A zero at the very end has no partner and goes in as a one-byte key.
    if (data[i] == 0 && i + 1 < size) {
      p.keyboard.press(std::string(1, '\0') + static_cast<char>(data[i + 1]));
      ++i;
    } else {
      p.keyboard.press(std::string(1, static_cast<char>(data[i])));
    }
  }
  p.keyboard.press("\r");
  p.screen().locate(p.screen().rows(), 70);
  try {
    // Enter bytes among the data end a line early, so up to four lines are read while keys remain.
    for (int n = 0; n < 4 && !p.keyboard.empty(); ++n) {
      std::string line = p.console.read_line("PROMPT>", 70);
      if (line.size() > 70) __builtin_trap();
    }
  } catch (const kv::testing::KeyboardExhausted&) {
  }
  return 0;
}
