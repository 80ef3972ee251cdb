// kv39's keying as KV_KEY asks, on the real ports: a serial port's key line
// keyed from the tone requests, or a rig's own keyer told the characters.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "keying/key_choice.h"
#include "keying/merged_key_lines.h"
#include "platform/ports.h"

namespace kv {

// What run_keyed opened, for the operator's key to key as well.
struct OpenedKeying {
  KeyChoice choice;                 // Kind::kNone: nothing keys
  MergedKeyLines* lines = nullptr;  // a serial port's lines; null for a rig's keyer
  int port_fd = -1;                 // that port, open
};

// Opens the operator's key once the keying is open, before `body` runs; it
// becomes the platform's keyed_input and is closed before the keying is.
// Null: no key.
using KeyAttach = std::function<std::shared_ptr<KeyedInput>(Platform&, const OpenedKeying&)>;

// Runs `body` on `platform` with keying added when KV_KEY asks for it: the
// tone output also keys, and a rig's keyer gets the characters. A KV_KEY
// value that cannot be used is told once on the display, and `body` runs
// with the sidetone only. Every way out of `body` leaves the key line open
// and PTT down.
int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body, const KeyAttach& attach = {});

}  // namespace kv
