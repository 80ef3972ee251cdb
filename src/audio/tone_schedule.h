// Where tone boundaries fall in a 48 kHz sample stream.
//
// Back-to-back sound forms a run. Each boundary of a run is placed at the
// sample nearest its exact cumulative time since the run began, rounded once
// from the total of timer counts, so lengths never add up rounding errors
// however long the run lasts.
#pragma once

#include <cstdint>

namespace kv {

inline constexpr int64_t kSampleHz = 48000;

// The sample nearest to a time given in PC timer counts (no ties can occur:
// 48000 c / 1193182 is never an odd half).
int64_t sample_at_counts(int64_t counts);

struct SampleSpan {
  int64_t start = 0;  // first sample
  int64_t end = 0;    // one past the last sample
};

class ToneSchedule {
 public:
  // Starts a new run at `anchor_sample`.
  void restart(int64_t anchor_sample);
  // Appends a duration of `steps` (2048 timer counts each) to the run and
  // returns the samples it covers; 0 steps gives an empty span at the end.
  SampleSpan append(uint32_t steps);
  // One past the last sample of the run so far.
  int64_t end() const { return anchor_ + sample_at_counts(counts_); }

 private:
  int64_t anchor_ = 0;
  int64_t counts_ = 0;  // timer counts since the run began
};

}  // namespace kv
