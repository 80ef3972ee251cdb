/*
 * Converts tick durations to timer steps and pitches to whole hertz, clamping both.
 */
#include "platform/ticks.h"

#include <cfenv>
#include <cmath>

namespace kv {

uint32_t tick_steps(float ticks) {
  if (!(ticks > 0.0f)) return 0;                                 // also NaN
  double c = std::nearbyint(22.0 * static_cast<double>(ticks));  // default mode: half to even
  // Capped before the cast, because converting an infinite double to an integer is undefined.
  if (c > 65535.0) c = 65535.0;
  auto ci = static_cast<uint32_t>(c);
  uint32_t n = ci + ci / 2;
  return n > 65535u ? 65535u : n;
}

int tone_hz(double hz) {
  if (std::isnan(hz)) return 37;
  double r = std::nearbyint(hz);
  if (r < 37.0) return 37;
  if (r > 32767.0) return 32767;
  return static_cast<int>(r);
}

}  // namespace kv
