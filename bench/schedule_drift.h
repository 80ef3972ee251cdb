// How a long recording of keyed tones keeps its schedule, without knowing
// the schedule: every tone and gap lasts a whole number of tone-output steps
// (2048 PC timer counts, 82.39 samples at 48 kHz) and each starts where the
// one before ended, so while the sound runs on, every edge lies on one grid
// of steps from the first. An edge off that grid is a discontinuity (samples
// lost or added between the program and the recording: an underrun, a
// stalled stream); the grid's phase moving slowly is drift.
#pragma once

#include <cstddef>
#include <vector>

namespace kv::bench {

struct GridEdge {
  double at;  // in samples from the start of the recording
  bool rising;
};

struct ScheduleDrift {
  size_t edges = 0;
  // Edges off the grid kept so far by more than the tolerance; from each,
  // the grid is taken up again where the edge lies.
  size_t discontinuities = 0;
  // Mean offset from the grid of the edges in the last `window` samples
  // against those in the first, in ms, the discontinuities' jumps taken out.
  double drift_ms = 0;
  double max_off_ms = 0;  // the largest offset of an edge from its run's grid
  struct Jump {
    double at_s, ms;  // where, and how far the grid moved
  };
  std::vector<Jump> jumps;
  // The mean offset, jumps taken out, of each minute's edges, in ms.
  std::vector<double> minute_means_ms;
};

// `edges` in order; `window` in samples (a minute: 2'880'000).
ScheduleDrift schedule_drift(const std::vector<GridEdge>& edges, double window,
                             double tolerance_ms = 0.1);

// One step of the tone output, in samples at 48 kHz.
double step_samples();

}  // namespace kv::bench
