// The KV_KEY setting under any text: either a usable choice and no error,
// or no keying and a reason; a usable choice holds only values kv39 can use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "keying/key_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const kv::KeyChoice c = kv::parse_key_choice(text, error);
  using Kind = kv::KeyChoice::Kind;
  if (!error.empty() && !(c == kv::KeyChoice{})) __builtin_trap();
  if (error.empty() && c.kind == Kind::kNone && !text.empty() && text != "none") __builtin_trap();
  switch (c.kind) {
    case Kind::kSerial:
      if (c.path.empty() || c.key_line == kv::ModemLine::kNone || c.key_line == c.ptt_line)
        __builtin_trap();
      if (c.ptt_lead_ms < 0 || c.ptt_lead_ms > 1000 || c.ptt_tail_ms < -1) __builtin_trap();
      break;
    case Kind::kRigctld:
      if (c.host.empty() || c.port < 1 || c.port > 65535) __builtin_trap();
      break;
    case Kind::kHamlib:
      if (c.path.empty() || c.model < 1 || c.baud < 0) __builtin_trap();
      break;
    case Kind::kNone:
      break;
  }
  return 0;
}
