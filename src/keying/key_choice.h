// What the KV_KEY setting asks kv39 to key besides the sidetone:
//   unset or "none"                    nothing
//   "serial:PATH[,key=dtr|rts][,ptt=dtr|rts][,ptt_lead_ms=N][,ptt_tail_ms=N]"
//                                      a serial port's modem line (DTR unless
//                                      key=rts), PTT on the other one
//   "rigctld:HOST:PORT"                Hamlib's network daemon: the rig's keyer
//   "hamlib:MODEL:PATH[,baud=N]"       the same through libhamlib directly
#pragma once

#include <string>
#include <string_view>

namespace kv {

enum class ModemLine { kNone, kDtr, kRts };

struct KeyChoice {
  enum class Kind { kNone, kSerial, kRigctld, kHamlib };
  Kind kind = Kind::kNone;
  std::string path;  // serial port; hamlib's rig port
  ModemLine key_line = ModemLine::kDtr;
  ModemLine ptt_line = ModemLine::kNone;
  int ptt_lead_ms = 20;
  int ptt_tail_ms = -1;  // -1: a word gap at the working speed
  std::string host;
  int port = 0;
  int model = 0;
  int baud = 0;  // 0: the rig's own default
  bool operator==(const KeyChoice&) const = default;
};

// Parses `kv_key`. A value that cannot be used gives Kind::kNone and sets
// `error` to a short reason (Spanish, for the user); otherwise `error` is empty.
KeyChoice parse_key_choice(std::string_view kv_key, std::string& error);

}  // namespace kv
