// kv39's text sending under any file: it sends, pages and ends on Escape or
// at the end prompt, and the echo never runs into the status rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.h"
#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "testing/fake_platform.h"
#include "transmit/send_screen.h"
#include "transmit/text_file_sending.h"

using kv::operator""_cp437;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte says when Escape comes (255: never); the rest is the file,
  // kept short enough that each input sends in a moment.
  const int escape_s = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1,
                              std::min<size_t>(size - 1, 2000));
  kv::testing::FakePlatform p;
  const std::filesystem::path folder = "fuzz";
  p.files.write(folder / "CQ.TXT", file);
  p.keyboard.idle_limit = kv::testing::seconds(10);
  kv::Session s(p.console, kv::transmission_table());
  s.folder = folder;
  s.settings.tone_hz = 500;
  s.settings.silent_hz = 20000;
  s.settings.char_pause = 3;
  s.settings.word_pause = 5;
  kv::dot_for_speed(s.settings, 60);
  p.keyboard.type("CQ.TXT\r");
  // After the name has been taken: an Escape at the prompt drops the name
  // typed before it and waits for another, which no input here types.
  if (escape_s != 255)
    p.keyboard.press_at(kv::testing::seconds(escape_s) + kv::testing::ms(100), "\x1B");
  p.keyboard.press_at(kv::testing::seconds(30 * 60), "X");
  try {
    kv::send_text_file(s);
  } catch (const kv::testing::KeyboardExhausted&) {
    __builtin_trap();  // waited on after the end prompt's key
  }
  if (p.screen().mode() == kv::ScreenMode::graphics_80x60 &&
      p.screen().text_at(kv::kStatusTopRow, 1, 80) != std::string(80, U'─'_cp437))
    __builtin_trap();
  return 0;
}
