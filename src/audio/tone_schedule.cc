#include "audio/tone_schedule.h"

#include "platform/ticks.h"

namespace kv {

int64_t sample_at_counts(int64_t counts) {
  // Integer rounding of counts * 48000 / 1193182 (counts >= 0); exact for
  // runs of days.
  return (2 * counts * kSampleHz + kTimerHz) / (2 * kTimerHz);
}

void ToneSchedule::restart(int64_t anchor_sample) {
  anchor_ = anchor_sample;
  counts_ = 0;
}

SampleSpan ToneSchedule::append(uint32_t steps) {
  SampleSpan span;
  span.start = end();
  counts_ += steps_to_counts(steps);
  span.end = end();
  return span;
}

}  // namespace kv
