// kv39's keying as KV_KEY asks, on the real ports: a serial port's key line
// keyed from the tone requests, or a rig's own keyer told the characters.
#pragma once

#include <functional>
#include <string_view>

#include "platform/ports.h"

namespace kv {

// Runs `body` on `platform` with keying added when KV_KEY asks for it: the
// tone output also keys, and a rig's keyer gets the characters. A KV_KEY
// value that cannot be used is told once on the display, and `body` runs
// with the sidetone only. Every way out of `body` leaves the key line open
// and PTT down.
int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body);

}  // namespace kv
