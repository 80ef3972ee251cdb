/*
 * Checks the generator against the same arithmetic written out separately, then its seeding and
 * its whole-number range. Each generator starts from the fixed start state or a state set by the
 * test, so the results repeat from run to run.
 */
#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv {
namespace {

TEST(RandomGenerator, FirstDrawsFromTheStartState) {
  RandomGenerator g;
  uint32_t s = RandomGenerator::kStartState;
  for (int i = 0; i < 5; ++i) {
    s = static_cast<uint32_t>((uint64_t{s} * 16598013u + 12820163u) % 16777216u);
    EXPECT_EQ(g.next(), static_cast<float>(s) / 16777216.0f);
  }
  RandomGenerator h;
  EXPECT_EQ(h.next(),
            static_cast<float>((327680ull * 16598013u + 12820163u) % 16777216u) / 16777216.0f);
}

TEST(RandomGenerator, SeedFillsBits8To23AndKeepsTheLowByte) {
  RandomGenerator g;
  g.set_state(0xABCDEF);
  float timer = 43200.5f;
  double d = timer;
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint32_t hi = static_cast<uint32_t>(bits >> 32);
  uint32_t mix = ((hi >> 16) ^ hi) & 0xFFFF;
  g.seed(timer);
  EXPECT_EQ(g.state(), (mix << 8) | 0xEF);
}

// The start state's low byte is 0 and one draw makes it 0xC3. The second seed keeps that byte, so
// the same timer value leads to a different state.
TEST(RandomGenerator, TwoReseedsInOneTickDoNotRepeat) {
  RandomGenerator g;
  g.seed(1000.0f);
  float a = g.next();
  g.seed(1000.0f);
  float b = g.next();
  EXPECT_NE(a, b);
}

TEST(RandomGenerator, UniformCoversItsRangeOnly) {
  RandomGenerator g;
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    int v = g.uniform(3, 9);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    ++seen[v - 3];
  }
  // An even spread would give 1000 draws to each of the 7 values.
  for (int n : seen) EXPECT_GT(n, 800);
  EXPECT_EQ(g.uniform(5, 4), 5);
}

}  // namespace
}  // namespace kv
