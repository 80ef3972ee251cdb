// The terminal key decoder under any input and any arrival times: every key
// it gives is one non-zero byte or "\0" + a non-zero scan code, nothing stays
// pending once settled, an Escape that comes after anything leaves only
// Escapes waiting, and typed CP437 text sent as UTF-8 arrives as its own bytes.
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
  // Bytes, with 0xFF + n a key the terminal library decoded, 0xFE a time-out
  // and 0xFD + n a pause of n ms before the next byte.
  constexpr int64_t kMs = 1'000'000;
  kv::KeyDecoder d, undrained;
  int64_t now = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      d.feed_key(static_cast<kv::TermKey>(data[++i] % 160));
    } else if (data[i] == 0xFE) {
      d.timed_out();
      if (d.pending()) __builtin_trap();
    } else if (data[i] == 0xFD && i + 1 < size) {
      now += data[++i] * kMs;
      d.settle(now);
      undrained.settle(now);
      if (d.pending() && now >= d.settle_at_ns()) __builtin_trap();
    } else {
      d.feed_byte(data[i], now);
      undrained.feed_byte(data[i], now);
    }
    drain(d);
  }
  d.settle(d.settle_at_ns());
  if (d.pending()) __builtin_trap();
  drain(d);

  // Whatever waits untaken, an Escape typed later leaves only Escapes.
  now += 100 * kMs;
  undrained.feed_byte(0x1B, now);
  undrained.settle(undrained.settle_at_ns());
  if (!undrained.escape_next()) __builtin_trap();
  while (undrained.ready())
    if (undrained.take() != "\x1b") __builtin_trap();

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
