// Conversion of tone-output durations from ticks to timer steps.
//
// A duration of d ticks is c = 22 d rounded half to even (at most 65535) and
// n = c + floor(c / 2) steps (at most 65535); a step is 2048 counts of the PC
// timer, which runs at 1193182 counts a second. Every adapter and the fake use
// this one function, so what is heard and what is tested cannot disagree.
#pragma once

#include <cstdint>

namespace kv {

inline constexpr int64_t kTimerHz = 1193182;     // PC timer counts per second
inline constexpr int64_t kCountsPerStep = 2048;  // one tone-output step

// Steps of 2048 counts for a duration in ticks; 0 for NaN, negative or tiny values.
uint32_t tick_steps(float ticks);

// Timer counts for a whole number of steps.
inline constexpr int64_t steps_to_counts(uint32_t steps) {
  return int64_t{steps} * kCountsPerStep;
}

// Seconds for a count of the PC timer.
inline constexpr double counts_to_seconds(int64_t counts) {
  return static_cast<double>(counts) / static_cast<double>(kTimerHz);
}

// Whole hertz as the tone output takes them: rounded half to even, clamped to 37..32767.
int tone_hz(double hz);

}  // namespace kv
