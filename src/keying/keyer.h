// What kv39 keys besides the sidetone, and the ports it keys through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "keying/key_plan.h"
#include "platform/ports.h"

namespace kv {

// The modem lines of a serial port as key and PTT lines.
class KeyLines {
 public:
  virtual ~KeyLines() = default;
  // Sets both lines; `planned_ns` is when the plan wanted the change.
  // Called from one thread at a time.
  virtual void set(LineState state, int64_t planned_ns) = 0;
};

// A rig's own keyer over its control link (CAT).
class CatLink {
 public:
  virtual ~CatLink() = default;
  // Each returns false with `error` set when the rig did not take it.
  virtual bool send_morse(std::string_view text, std::string& error) = 0;
  virtual bool stop_morse(std::string& error) = 0;
  virtual bool set_speed(int wpm, std::string& error) = 0;
};

class KeyClock {
 public:
  virtual ~KeyClock() = default;
  virtual int64_t now_ns() = 0;  // CLOCK_MONOTONIC
};

// A keyer as the sending code and the tone output see it. Called from the
// program's thread.
class Keyer : public SentText {
 public:
  // Before `request` goes to the sound output; a 0-tick request (a cut)
  // opens the key line at once.
  virtual void sounding(const ToneRequest& request) = 0;
  // After the sound output has taken `request`.
  virtual void sounded(const ToneRequest&) {}
  // Silence to sound before `request` so that PTT is up its lead before the
  // element (0: none needed).
  virtual float lead_ticks_before(const ToneRequest&) { return 0; }
  // Everything off now: the program leaves.
  virtual void release() = 0;
  // A message for the user that came up since the last call, or "".
  virtual std::string take_notice() { return ""; }
  void character(std::string_view, int) override {}
  void speed(int) override {}
};

}  // namespace kv
