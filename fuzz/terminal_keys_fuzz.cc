// The terminal key decoder under any input: every key it gives is one
// non-zero byte or "\0" + a non-zero scan code, nothing stays pending after a
// time-out, and typed CP437 text sent as UTF-8 arrives as its own bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "terminal/terminal_keys.h"

namespace {

void check_key(const std::string& k) {
  if (k.size() == 1 && k[0] != '\0') return;
  if (k.size() == 2 && k[0] == '\0' && k[1] != '\0') return;
  __builtin_trap();
}

std::string drain(kv::KeyDecoder& d) {
  std::string all;
  while (d.ready()) {
    const std::string k = d.take();
    check_key(k);
    all += k;
  }
  if (!d.take().empty()) __builtin_trap();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bytes, with 0xFF + n a key the terminal library decoded and 0xFE a pause
  // long enough to end a sequence.
  kv::KeyDecoder d;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      d.feed_key(static_cast<kv::TermKey>(data[++i] % 160));
    } else if (data[i] == 0xFE) {
      d.timed_out();
      if (d.pending()) __builtin_trap();
    } else {
      d.feed_byte(data[i]);
    }
    drain(d);
  }
  d.timed_out();
  if (d.pending()) __builtin_trap();
  drain(d);

  // Printable CP437 typed on a UTF-8 terminal.
  std::string typed;
  for (size_t i = 0; i < size; ++i)
    if (data[i] >= 0x20 && data[i] != 0x7F) typed += static_cast<char>(data[i]);
  kv::KeyDecoder t;
  for (unsigned char c : kv::cp437_to_utf8(typed)) t.feed_byte(c);
  t.timed_out();
  if (drain(t) != typed) __builtin_trap();
  return 0;
}
