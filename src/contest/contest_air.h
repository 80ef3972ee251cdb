// Where the callers of a contest run are heard: the band's mixer in the
// programs, a recorder in the tests.
#pragma once

#include "contest/contest_callers.h"

namespace kv {

class ContestAir {
 public:
  virtual ~ContestAir() = default;
  // `sending` begins `delay_s` from now (never negative).
  virtual void transmit(const CallerSending& sending, double delay_s) = 0;
  // Called often while the student's station is silent, so the band goes on
  // sounding (an output that renders only when asked renders up to now).
  virtual void idle() {}
  // The run is over: the band falls silent before the score screen.
  virtual void end() {}
};

}  // namespace kv
