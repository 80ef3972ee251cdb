/*
 * Advances a 24-bit state by one step per draw and scales it to a float or a whole number; seeding
 * replaces only the upper 16 bits.
 */
#include "core/random_generator.h"

#include <cmath>
#include <cstring>

namespace kv {

float RandomGenerator::next() {
  // The product can need 48 bits, hence the 64-bit arithmetic before the mask.
  state_ = static_cast<uint32_t>((uint64_t{state_} * 16598013u + 12820163u) & 0xFFFFFFu);
  return static_cast<float>(state_) / 16777216.0f;
}

int RandomGenerator::uniform(int a, int b) {
  if (b < a) return a;  // an empty range gives its start rather than looping
  double r = next();
  // For 3 to 9, r = 0.5 gives 3 + floor(3.5) = 6.
  return a + static_cast<int>(std::floor(r * (static_cast<double>(b) - a + 1)));
}

void RandomGenerator::seed(float timer) {
  double d = timer;
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  auto high = static_cast<uint32_t>(bits >> 32);
  uint32_t mixed = (high >> 16) ^ (high & 0xFFFFu);
  state_ = ((mixed & 0xFFFFu) << 8) | (state_ & 0xFFu);
}

}  // namespace kv
