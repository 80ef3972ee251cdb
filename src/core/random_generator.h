// The drills' 24-bit linear congruential generator and its seeding from the
// PC timer value, so that sequences follow the same law as on the PC.
#pragma once

#include <cstdint>

namespace kv {

class RandomGenerator {
 public:
  static constexpr uint32_t kStartState = 327680;

  // The next value in [0, 1): s = (s * 16598013 + 12820163) mod 2^24, s / 2^24.
  float next();
  // A whole number from a to b inclusive: a + floor(r * (b - a + 1)).
  int uniform(int a, int b);
  // Mixes the timer value (seconds since midnight, 18.2 steps a second) into
  // bits 8-23 of the state: the upper 32 bits of it as a double, their 16-bit
  // halves combined by exclusive or. Bits 0-7 stay.
  void seed(float timer);

  uint32_t state() const { return state_; }
  void set_state(uint32_t s) { state_ = s & 0xFFFFFFu; }

 private:
  uint32_t state_ = kStartState;
};

}  // namespace kv
