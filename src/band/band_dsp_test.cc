// The band's generators and the receiver filter on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "band/band_random.h"
#include "band/band_test_support.h"
#include "band/fading.h"
#include "band/receiver_filter.h"
#include "band/static_crashes.h"

namespace kv {
namespace {

using testing::db;

struct FilterCase {
  double tone_hz, bw_hz;
};

// The -3 dB points lie bw apart around the tone (held within 50 Hz..20 kHz),
// the tone passes at full level, and for a narrow filter two bandwidths away
// it stops.
TEST(ReceiverFilterTest, PassesTheBandAroundTheTone) {
  for (const FilterCase c :
       {FilterCase{700, 500}, FilterCase{600, 100}, FilterCase{1000, 250}, FilterCase{800, 3000},
        FilterCase{450, 1200}, FilterCase{37, 500}, FilterCase{32767, 500}}) {
    const ReceiverFilter f(c.tone_hz, c.bw_hz);
    EXPECT_NEAR(f.high_hz() - f.low_hz(), c.bw_hz, 1e-9);
    EXPECT_NEAR(db(std::pow(f.gain_at(f.low_hz()), 2)), -3.01, 0.05) << c.tone_hz << "/" << c.bw_hz;
    EXPECT_NEAR(db(std::pow(f.gain_at(f.high_hz()), 2)), -3.01, 0.05)
        << c.tone_hz << "/" << c.bw_hz;
    if (c.tone_hz >= f.low_hz() && c.tone_hz <= f.high_hz()) {
      EXPECT_GT(db(std::pow(f.gain_at(c.tone_hz), 2)), -0.5) << c.tone_hz << "/" << c.bw_hz;
    }
    if (c.bw_hz <= c.tone_hz && f.high_hz() + 2 * c.bw_hz < 24000) {
      EXPECT_LT(db(std::pow(f.gain_at(f.high_hz() + 2 * c.bw_hz), 2)), -20);
    }
  }
}

// White noise through the filter: the measured spectrum is bw wide at -3 dB
// and the power is what noise_power_gain says.
TEST(ReceiverFilterTest, ShapesWhiteNoise) {
  for (const double bw : {150.0, 500.0, 1000.0}) {
    ReceiverFilter f(800, bw);
    BandRandom rng(7);
    constexpr size_t kN = 8192;
    std::vector<float> block(kN);
    std::vector<double> psd(kN / 2);
    double power = 0;
    constexpr int kBlocks = 40;
    for (int b = 0; b < kBlocks; ++b) {
      for (float& x : block) {
        x = static_cast<float>(f.process(rng.gaussian()));
        power += double(x) * x;
      }
      const auto p = testing::power_spectrum(block.data(), kN);
      for (size_t i = 0; i < psd.size(); ++i) psd[i] += p[i];
    }
    power /= kBlocks * kN;
    EXPECT_NEAR(db(power / f.noise_power_gain()), 0, 0.3) << bw;
    EXPECT_NEAR(testing::minus_3db_width_hz(psd, kN), bw, 0.1 * bw) << bw;
  }
}

// Mean power 1; the same seed gives the same fading and another seed
// another; the envelope is Rayleigh (deep fades are common, as a sine's
// never are in this way) and it changes no faster than its bandwidth.
TEST(FadingTest, IsRayleighWithinItsBandwidth) {
  for (const double bw_hz : {0.2, 20.0}) {
    Fading a(1, bw_hz), same(1, bw_hz), other(2, bw_hz);
    const int n = static_cast<int>(48000 * 400 / bw_hz / 10);  // a few hundred fades
    double power = 0;
    int deep = 0;
    bool differs = false;
    double slow = 0, fast = 0, previous = a.next();
    same.next();
    other.next();
    for (int i = 0; i < n; ++i) {
      const double g = a.next();
      EXPECT_EQ(g, same.next());
      if (g != other.next()) differs = true;
      power += g * g;
      if (g * g < 0.1) ++deep;
      // Changes sample to sample stay small against the level itself.
      const double d = g - previous;
      fast += d * d;
      slow += g * g;
      previous = g;
    }
    EXPECT_NEAR(power / n, 1.0, 0.15) << bw_hz;
    // P(|g|^2 < 0.1) = 1 - e^-0.1 for a Rayleigh envelope of mean power 1.
    EXPECT_NEAR(double(deep) / n, 1 - std::exp(-0.1), 0.04) << bw_hz;
    EXPECT_TRUE(differs);
    // The rms of the change over one sample, against 2 pi bw / fs for a
    // process limited to bw.
    const double rate = std::sqrt(fast / slow);
    EXPECT_LT(rate, 2 * std::numbers::pi * bw_hz / 48000 * 2) << bw_hz;
  }
}

// Over a minute, fading of a 5 s period spans at least 15 dB, for any seed.
TEST(FadingTest, QsbSpansDeepFadesInAMinute) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    Fading f(seed, 1.0 / 5);
    double lo = 1e9, hi = 0;
    for (int i = 0; i < 48000 * 60; ++i) {
      const double g = f.next();
      lo = std::min(lo, g);
      hi = std::max(hi, g);
    }
    EXPECT_GE(20 * std::log10(hi / lo), 15) << seed;
  }
}

struct CrashCount {
  int crashes = 0;
  double loudest = 0;
};

CrashCount count_crashes(int level, uint64_t seed, int seconds) {
  StaticCrashes c(seed, level, 1.0, 1.0);
  CrashCount out;
  bool in_crash = false;
  int quiet = 0;
  for (int i = 0; i < 48000 * seconds; ++i) {
    const double x = c.next();
    out.loudest = std::max(out.loudest, std::abs(x));
    if (x != 0) {
      if (!in_crash) ++out.crashes;
      in_crash = true;
      quiet = 0;
    } else if (++quiet > 48) {
      in_crash = false;
    }
  }
  return out;
}

// Crashes come at random, more often and louder with the level, and replay
// from their seed.
TEST(StaticCrashesTest, ComeMoreOftenAndLouderWithTheLevel) {
  const CrashCount l1 = count_crashes(1, 3, 120), l3 = count_crashes(3, 3, 120);
  EXPECT_GT(l1.crashes, 20);
  EXPECT_GT(l3.crashes, 2 * l1.crashes);
  EXPECT_GT(l3.loudest, 2 * l1.loudest);
  StaticCrashes a(9, 2, 1, 1), b(9, 2, 1, 1);
  for (int i = 0; i < 48000 * 5; ++i) ASSERT_EQ(a.next(), b.next());
}

}  // namespace
}  // namespace kv
