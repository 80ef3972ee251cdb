// kv39's keying as KV_KEY asks, on the real ports: a serial port's key line
// keyed from the tone requests, or a rig's own keyer told the characters;
// and the operator's key or paddle as KV_PADDLE asks.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "paddle/key_input.h"
#include "platform/ports.h"

namespace kv {

// Runs `body` on `platform` with keying added when KV_KEY asks for it: the
// tone output also keys, and a rig's keyer gets the characters. A KV_KEY
// value that cannot be used is told once on the display, and `body` runs
// with the sidetone only. Every way out of `body` leaves the key line open
// and PTT down.
//
// With `kv_paddle` (KV_PADDLE) the platform also has the operator's key:
// its keyer sounds the sidetone on the output's live tone and keys a serial
// key line directly; a rig's keyer gets nothing from it (one notice says
// so). A value that cannot be used is told once and the keyboard goes on
// alone.
int run_keyed(Platform& platform, std::string_view kv_key, std::string_view kv_paddle,
              const std::function<int(Platform&)>& body);
int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body);

// The operator's key as KV_PADDLE asks, for a program that keys nothing
// else (kv37's echo practice): the sidetone only. Null when unset or when
// it cannot be used (one notice).
std::unique_ptr<KeyedInput> open_paddle(Platform& platform, std::string_view kv_paddle, int wpm);

}  // namespace kv
