// Where the operator's key or paddle comes from, as KV_PADDLE says:
//   unset or ""                     no key: everything as without one
//   "serial:PATH[,dit=LINE][,dah=LINE]"
//                                   a serial port's modem-status inputs,
//                                   LINE cts, dsr, dcd, ri or none (default
//                                   dit on CTS, dah on DSR)
//   "evdev:DEVICE[,dit=KEY][,dah=KEY]"
//                                   a Linux input device; KEY a kernel key
//                                   name (default KEY_LEFTCTRL, KEY_RIGHTCTRL)
//   "terminal[,dit=KEY][,dah=KEY]"  keys of the terminal that report
//                                   releases (the same key names; a
//                                   straight key defaults to KEY_SPACE)
// and after any of them: mode=straight|iambic-a|iambic-b|ultimatic|bug
// (default iambic-b; one input alone means straight), swap, weight=PERCENT
// (10..90, 50 the standard 1:1 dot and space) and debounce=MS (0..50,
// default 2, a straight key's and a bug's hand-keyed contact).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

enum class PaddleMode { straight, iambic_a, iambic_b, ultimatic, bug };

// A serial port's modem-status inputs.
enum class StatusLine { none, cts, dsr, dcd, ri };

struct PaddleChoice {
  enum class Kind { none, serial, evdev, terminal };
  Kind kind = Kind::none;
  std::string path;  // serial port or input device
  StatusLine dit_line = StatusLine::cts, dah_line = StatusLine::dsr;
  // Key names for evdev and the terminal; "" is no input.
  std::string dit_key = "KEY_LEFTCTRL", dah_key = "KEY_RIGHTCTRL";
  PaddleMode mode = PaddleMode::iambic_b;
  bool swap = false;
  int weight = 50;
  int debounce_ms = 2;
  bool operator==(const PaddleChoice&) const = default;

  // True when only one of the two inputs is wired.
  bool single_input() const;
};

// Parses `kv_paddle`. A value that cannot be used gives Kind::none and sets
// `error` to a short reason (Spanish, for the user); otherwise `error` is empty.
PaddleChoice parse_paddle_choice(std::string_view kv_paddle, std::string& error);

// "iambic-b" and the like, as KV_PADDLE spells the mode.
std::string_view paddle_mode_name(PaddleMode mode);

}  // namespace kv
