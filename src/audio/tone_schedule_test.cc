#include "audio/tone_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/ticks.h"

namespace kv {
namespace {

// Exact time of a count in samples, rounded, computed apart from the code.
int64_t exact_sample(int64_t counts) {
  return std::llround(static_cast<long double>(counts) * 48000.0L / 1193182.0L);
}

TEST(SampleAtCounts, NearestSampleOfTheExactTime) {
  EXPECT_EQ(sample_at_counts(0), 0);
  EXPECT_EQ(sample_at_counts(kTimerHz), 48000);                    // one second
  EXPECT_EQ(sample_at_counts(2048), 82);                           // one step: 82.38
  EXPECT_EQ(sample_at_counts(33 * 2048), 2719);                    // one tick: 2718.77
  EXPECT_EQ(sample_at_counts(kTimerHz * 86400), 48000LL * 86400);  // a whole day
}

struct SpeedCase {
  double wpm;
};

class ScheduleOverTenMinutes : public ::testing::TestWithParam<SpeedCase> {};

// Ten minutes of random elements and gaps as the sounder makes them: every
// boundary is the nearest sample to its exact cumulative time, so nothing
// accumulates however many elements pass.
TEST_P(ScheduleOverTenMinutes, EveryBoundaryAtItsExactCumulativeTime) {
  const auto dot = static_cast<float>(20.95 / GetParam().wpm);
  const float lengths[] = {dot, 3 * dot, dot * 3, dot * 5, dot * 7, dot * 2.5f};
  std::mt19937 rng(static_cast<unsigned>(GetParam().wpm));
  std::uniform_int_distribution<int> pick(0, 5);
  ToneSchedule schedule;
  schedule.restart(1000);  // a run starting mid-stream
  int64_t counts = 0, previous_end = 1000;
  int64_t naive = 1000;  // what per-element rounding would give
  while (counts < kTimerHz * 600) {
    const uint32_t steps = tick_steps(lengths[pick(rng)]);
    const SampleSpan span = schedule.append(steps);
    ASSERT_EQ(span.start, previous_end);
    counts += steps_to_counts(steps);
    ASSERT_EQ(span.end, 1000 + exact_sample(counts)) << "after " << counts << " counts";
    previous_end = span.end;
    naive += exact_sample(steps_to_counts(steps));
  }
  EXPECT_EQ(schedule.end(), previous_end);
  // The check has teeth: rounding each length would have drifted.
  EXPECT_GT(std::llabs(naive - previous_end), 48);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScheduleOverTenMinutes,
                         ::testing::Values(SpeedCase{12}, SpeedCase{30}, SpeedCase{99}));

TEST(ToneSchedule, RestartBeginsANewRunAndEmptyStepsTakeNoTime) {
  ToneSchedule schedule;
  schedule.restart(500);
  SampleSpan a = schedule.append(0);
  EXPECT_EQ(a.start, 500);
  EXPECT_EQ(a.end, 500);
  schedule.append(57);
  schedule.restart(100000);
  SampleSpan b = schedule.append(57);
  EXPECT_EQ(b.start, 100000);
  EXPECT_EQ(b.end, 100000 + exact_sample(57 * 2048));
}

}  // namespace
}  // namespace kv
