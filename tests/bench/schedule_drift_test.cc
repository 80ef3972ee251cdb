#include "schedule_drift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kv::bench {
namespace {

// Edges of a drill-like run: tones and gaps of 22 and 66 steps (30 WPM dots
// and dashes) and 154-step word gaps, each edge rounded to a whole sample
// as a recording has it; `shift(at)` moves the edge at `at` samples.
template <typename Shift>
std::vector<GridEdge> drill_edges(double seconds, Shift shift) {
  std::vector<GridEdge> edges;
  const double step = step_samples();
  const int lengths[] = {22, 22, 66, 22, 22, 66, 66, 154, 66, 22, 22, 66};
  double at = 1000;
  bool rising = true;
  for (size_t i = 0; at < seconds * 48000; ++i) {
    edges.push_back({std::nearbyint(at + shift(at)), rising});
    rising = !rising;
    at += lengths[i % std::size(lengths)] * step;
  }
  return edges;
}

constexpr double kMinute = 2'880'000;

TEST(ScheduleDrift, AnExactScheduleShowsNeitherDriftNorDiscontinuities) {
  const ScheduleDrift d = schedule_drift(drill_edges(600, [](double) { return 0.0; }), kMinute);
  EXPECT_GT(d.edges, 5000u);
  EXPECT_EQ(d.discontinuities, 0u);
  EXPECT_LT(std::fabs(d.drift_ms), 0.005);
  EXPECT_LE(d.max_off_ms, 0.021);  // its rounding and the first edge's, half a sample each
}

TEST(ScheduleDrift, ASlowSlipIsDriftNotADiscontinuity) {
  // 0.2 ms late by the end of ten minutes, evenly: far more than the
  // tolerance in all, a few thousandths of a sample from edge to edge.
  const double end = 600 * 48000.0;
  const ScheduleDrift d =
      schedule_drift(drill_edges(600, [&](double at) { return 9.6 * at / end; }), kMinute);
  EXPECT_EQ(d.discontinuities, 0u);
  // The first and last minutes' means are 9 minutes apart.
  EXPECT_NEAR(d.drift_ms, 0.2 * 9 / 10, 0.01);
}

TEST(ScheduleDrift, SamplesLostOnceAreOneDiscontinuityAndNoDrift) {
  struct Case {
    double lost_samples;
  };
  for (const Case c : {Case{480}, Case{37}, Case{-12}, Case{7}}) {
    const ScheduleDrift d = schedule_drift(
        drill_edges(300, [&](double at) { return at > 100 * 48000.0 ? -c.lost_samples : 0; }),
        kMinute);
    EXPECT_EQ(d.discontinuities, 1u) << c.lost_samples;
    EXPECT_LT(std::fabs(d.drift_ms), 0.005) << c.lost_samples;
  }
}

TEST(ScheduleDrift, NoEdgesMeasureNothing) {
  const ScheduleDrift d = schedule_drift({}, kMinute);
  EXPECT_EQ(d.edges, 0u);
  EXPECT_EQ(d.discontinuities, 0u);
}

}  // namespace
}  // namespace kv::bench
