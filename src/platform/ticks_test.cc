/*
 * Checks the duration and pitch conversions against worked values, chosen around rounding ties,
 * the caps and input that is not an ordinary number. A table drives the step counts; the remaining
 * tests cover what does not fit in it.
 */
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

struct TickCase {
  float ticks;
  uint32_t steps;
};

class TickSteps : public ::testing::TestWithParam<TickCase> {};

// For one tick, c = 22 and n = 22 + 11 = 33; an odd c such as 23 gives 23 + 11 = 34, since the
// half is rounded down.
TEST_P(TickSteps, TwentyTwoTimesRoundedHalfToEvenThenThreeHalves) {
  EXPECT_EQ(tick_steps(GetParam().ticks), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Table, TickSteps,
                         ::testing::Values(TickCase{1, 33},            // one tick is 33 steps
                                           TickCase{20.95f / 12, 57},  // dot at 12 WPM: c = 38
                                           TickCase{1.0475f, 34},      // dot at 20 WPM: c = 23
                                           TickCase{0.75f, 24},        // c = 16.5 -> 16 (even)
                                           TickCase{1.25f, 42},        // c = 27.5 -> 28 (even)
                                           TickCase{0.0227f, 0},  // c below one half: plays nothing
                                           TickCase{0.02f, 0},
                                           TickCase{0.03f, 1},  // c = 1 -> 1 step
                                           TickCase{0, 0}, TickCase{-1, 0},
                                           TickCase{3000, 65535},  // c capped, n capped
                                           TickCase{1986, 65535},  // c = 43692, n = 65538 -> capped
                                           TickCase{1985.5f, 65521}));  // c = 43681 -> 65521

TEST(TickSteps, NanAndInfinity) {
  // NaN fails the "greater than zero" test and gives no steps, while infinity passes it and meets
  // the cap.
  EXPECT_EQ(tick_steps(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(tick_steps(std::numeric_limits<float>::infinity()), 65535u);
}

TEST(TickSteps, OneTickLastsAbout56point6Milliseconds) {
  // 33 steps are 67584 counts, and 67584 / 1193182 is about 0.05664 seconds.
  EXPECT_NEAR(counts_to_seconds(steps_to_counts(tick_steps(1))), 0.05664, 0.00001);
}

TEST(ToneHz, RoundsHalfToEvenAndClamps) {
  EXPECT_EQ(tone_hz(800.4), 800);
  // Both ties go to the even neighbour: 800.5 down to 800, 801.5 up to 802.
  EXPECT_EQ(tone_hz(800.5), 800);
  EXPECT_EQ(tone_hz(801.5), 802);
  EXPECT_EQ(tone_hz(10), 37);
  EXPECT_EQ(tone_hz(1e9), 32767);
  EXPECT_EQ(tone_hz(std::nan("")), 37);
}

}  // namespace
}  // namespace kv
