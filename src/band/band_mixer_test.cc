// The mixer against the tone schedule: what it adds, what it leaves alone,
// and that no voice and no fade clicks.
#include "band/band_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "band/band_scene.h"
#include "band/band_test_support.h"
#include "platform/ticks.h"

namespace kv {
namespace {

using testing::db;

constexpr float kTicksPerSecond = 1193182.0f / 65536.0f;  // about 18.2

ToneRequest tone_s(int hz, double seconds) {
  return {hz, static_cast<float>(seconds * kTicksPerSecond), false};
}
ToneRequest gap_s(double seconds) {
  return {20000, static_cast<float>(seconds * kTicksPerSecond), true};
}

std::vector<ToneRequest> keying() {
  std::vector<ToneRequest> out;
  for (int i = 0; i < 20; ++i) {
    out.push_back(tone_s(700, 0.06 * (1 + i % 3)));
    out.push_back(gap_s(0.06 * (1 + i % 2)));
  }
  return out;
}

// Renders `requests` for `seconds`, through render() (with the program mix
// when one is set) in blocks of `block` samples.
std::vector<float> rendered(const std::vector<ToneRequest>& requests, double seconds,
                            size_t block = 480, RenderMix* mix = nullptr) {
  ToneRenderer r(mix);
  for (const ToneRequest& q : requests) r.submit(q);
  std::vector<float> out(static_cast<size_t>(seconds * 48000));
  for (size_t i = 0; i < out.size(); i += block)
    r.render(out.data() + i, std::min(block, out.size() - i));
  return out;
}

BandSetting band(void (*change)(BandSetting&)) {
  BandSetting s;
  s.on = true;
  change(s);
  return s;
}

double largest_step(const std::vector<float>& x, size_t from, size_t to) {
  double m = 0;
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
    m = std::max(m, double(std::abs(x[i] - x[i - 1])));
  return m;
}

// With nothing on the band but its filter, the wanted signal is every sample
// what it is without a band: the filter does not dull it.
TEST(BandMixerTest, TheWantedVoiceAloneIsUnchanged) {
  const std::vector<float> clean = rendered(keying(), 3);
  for (const BandSetting& s : {band([](BandSetting& b) { b.bw_hz = 100; }),
                               band([](BandSetting& b) { b.bw_hz = 3000; })}) {
    BandMixer mixer;
    mixer.start(s, 700, 1);
    const std::vector<float> heard = rendered(keying(), 3, 480, &mixer);
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], clean[i]) << i;
  }
}

// Noise lies snr below the wanted signal's level on a tone, measured after
// the filter, whatever the bandwidth.
TEST(BandMixerTest, NoiseLiesSnrBelowTheSignal) {
  for (const double snr : {-3.0, 3.0, 10.0, 20.0}) {
    for (const int bw : {200, 500, 2400}) {
      BandSetting s = band([](BandSetting&) {});
      s.snr_db = snr;
      s.bw_hz = bw;
      BandScene noisy(s, 700, 5, {});
      ToneRenderer r;
      r.submit(gap_s(8));
      r.submit(tone_s(700, 8));
      std::vector<float> out(16 * 48000);
      for (size_t i = 0; i < out.size(); i += BandScene::kBlock) {
        r.render_voice(out.data() + i, BandScene::kBlock);
        noisy.mix_block(out.data() + i, BandScene::kBlock, 1, 0);
      }
      double noise = 0, on = 0;
      constexpr size_t kHalf = 8 * 48000, kMargin = 4800;
      for (size_t i = kMargin; i < kHalf; ++i) noise += double(out[i]) * out[i];
      for (size_t i = kHalf + kMargin; i < 2 * kHalf - kMargin; ++i) on += double(out[i]) * out[i];
      noise /= kHalf - kMargin;
      on /= kHalf - 2 * kMargin;
      EXPECT_NEAR(db((on - noise) / noise), snr, 0.5) << snr << " dB in " << bw << " Hz";
    }
  }
}

// The heaviest band there is still stays within -1..1: the mix is scaled.
TEST(BandMixerTest, TheMixNeverClips) {
  BandSetting s = band([](BandSetting& b) {
    b.snr_db = -10;
    b.qrn = 3;
    b.qsb_s = 3;
    b.flutter = true;
    b.qrm = true;
    b.callers = 5;
  });
  BandScene scene(s, 700, 11, {});
  std::vector<BandVoiceSpec> callers;
  for (int k = 0; k < 4; ++k) callers.push_back({{tone_s(500 + 100 * k, 20)}, 2, true, 0});
  scene.add_callers(callers);
  ToneRenderer r;
  r.submit(tone_s(700, 20));
  float block[BandScene::kBlock];
  double loudest = 0;
  for (int i = 0; i < 20 * 48000 / int(BandScene::kBlock); ++i) {
    r.render_voice(block, BandScene::kBlock);
    scene.mix_block(block, BandScene::kBlock, 1, 0);
    for (float x : block) loudest = std::max(loudest, double(std::abs(x)));
  }
  EXPECT_LE(loudest, 0.99);
  EXPECT_GT(loudest, 0.5);  // the crashes did reach the limit
}

// Another caller starting in the middle of a gap and falling silent in the
// middle of its tone moves no faster than its sine: neither end clicks.
TEST(BandMixerTest, CallersStartAndFallSilentWithoutClicks) {
  BandScene scene(band([](BandSetting& b) { b.bw_hz = 3000; }), 1000, 3, {});
  scene.add_callers({{{gap_s(0.0101), tone_s(1000, 1)}, 0, false, 137}});
  std::vector<float> out(BandScene::kBlock * 200);
  for (size_t i = 0; i < out.size(); i += BandScene::kBlock) {
    if (i == 24000 - 24000 % BandScene::kBlock) scene.silence_callers();
    std::fill(out.begin() + long(i), out.begin() + long(i + BandScene::kBlock), 0.0f);
    scene.mix_block(out.data() + i, BandScene::kBlock, 1, 0);
  }
  const double sine_step = 2 * std::numbers::pi * 1000 * ToneRenderer::kAmplitude / 48000;
  EXPECT_GT(largest_step(out, 0, out.size()), 0.5 * sine_step);  // it did sound
  EXPECT_LT(largest_step(out, 0, out.size()), 1.1 * sine_step);
  // And it is silent afterwards.
  for (size_t i = 24000 + 600; i < out.size(); ++i) ASSERT_LT(std::abs(out[i]), 1e-3) << i;
}

// Band noise fades in and out over a few ms: no step larger than the noise
// makes by itself, and afterwards the tones are exactly as without a band.
TEST(BandMixerTest, StopsWithAFadeAndLeavesTheTonesAsTheyWere) {
  BandMixer mixer;
  EXPECT_FALSE(mixer.sounding());
  std::vector<float> heard;
  {
    mixer.start(band([](BandSetting& b) { b.snr_db = 0; }), 700, 2);
    EXPECT_TRUE(mixer.sounding());
    ToneRenderer r(&mixer);
    for (const ToneRequest& q : keying()) r.submit(q);
    heard.resize(3 * 48000);
    r.render(heard.data(), 48000);
    mixer.stop();
    EXPECT_TRUE(mixer.sounding());
    for (size_t i = 48000; i < heard.size(); i += 480) r.render(heard.data() + i, 480);
    EXPECT_FALSE(mixer.sounding());
  }
  const std::vector<float> clean = rendered(keying(), 3);
  const double noise_steps = largest_step(heard, 1000, 47000);
  EXPECT_LT(largest_step(heard, 0, 1000), 1.2 * noise_steps);
  EXPECT_LT(largest_step(heard, 47000, 50000), 1.2 * noise_steps);
  for (size_t i = 48000 + BandMixer::kFadeSamples; i < heard.size(); ++i)
    ASSERT_EQ(heard[i], clean[i]) << i;
  EXPECT_NE(heard[20000], clean[20000]);
}

// The same seed gives the same band, sample for sample; another seed another.
TEST(BandMixerTest, ReplaysFromItsSeed) {
  const BandSetting s = band([](BandSetting& b) {
    b.snr_db = 3;
    b.qrn = 2;
    b.qsb_s = 4;
    b.flutter = true;
  });
  std::vector<float> runs[3];
  const uint64_t seeds[3] = {42, 42, 43};
  for (int k = 0; k < 3; ++k) {
    BandMixer mixer;
    mixer.start(s, 700, seeds[k]);
    runs[k] = rendered(keying(), 2, 333, &mixer);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0], runs[2]);
}

// An output that writes a tone where the listener already is has the mix
// laid again over the new tones: sample for sample what a twin gives that
// had those tones in time, the limiter's hold included, and so on after.
TEST(BandMixerTest, LaidAgainOverNewTonesIsAsIfTheyHadComeInTime) {
  const BandSetting s = band([](BandSetting& b) {
    b.snr_db = 0;
    b.qrn = 3;
    b.qsb_s = 3;
    b.flutter = true;
  });
  constexpr size_t kBlock = 480, kSpan = 144000, kFrom = kSpan - 19200;
  // Tones louder than any output renders, so that the limiter works
  // throughout; another pitch from kFrom.
  auto sine = [](double hz, size_t i) {
    return static_cast<float>(3 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000));
  };
  std::vector<float> tones(kSpan + kSpan), changed(tones.size());
  for (size_t i = 0; i < tones.size(); ++i) {
    tones[i] = sine(700, i);
    changed[i] = i < kFrom ? tones[i] : sine(500, i);
  }
  BandMixer laid, twin;
  laid.start(s, 700, 9);
  twin.start(s, 700, 9);
  std::vector<float> got = tones, want = changed;
  for (size_t i = 0; i < kSpan; i += kBlock) {
    laid.mix(got.data() + i, kBlock, int64_t(i));
    twin.mix(want.data() + i, kBlock, int64_t(i));
  }
  ASSERT_TRUE(laid.can_mix_again(kFrom, kSpan));
  std::copy(changed.begin() + kFrom, changed.end(), got.begin() + kFrom);
  laid.mix_again(got.data() + kFrom, kSpan - kFrom, kFrom);
  for (size_t i = kSpan; i < tones.size(); i += kBlock) {
    laid.mix(got.data() + i, kBlock, int64_t(i));
    twin.mix(want.data() + i, kBlock, int64_t(i));
  }
  EXPECT_EQ(got, want);
  double loudest = 0;
  for (size_t i = kFrom; i < kSpan; ++i) loudest = std::max(loudest, double(std::abs(want[i])));
  EXPECT_GT(loudest, 0.97) << "the limiter never took a peak";
}

// Only what it still keeps, up to where it last mixed, can be laid again;
// nothing from before time skipped unheard.
TEST(BandMixerTest, LaysAgainOnlyWhatItKeeps) {
  BandMixer mixer;
  mixer.start(band([](BandSetting& b) { b.snr_db = 10; }), 700, 1);
  std::vector<float> out(48000, 0.0f);
  mixer.mix(out.data(), out.size(), 0);
  EXPECT_TRUE(mixer.can_mix_again(47000, 48000));
  EXPECT_FALSE(mixer.can_mix_again(47000, 47990)) << "not up to where it mixed";
  EXPECT_FALSE(mixer.can_mix_again(48000 - 40000, 48000)) << "further back than it keeps";
  mixer.mix(out.data(), 480, 60000);
  EXPECT_FALSE(mixer.can_mix_again(47000, 60480)) << "across a skip";
  EXPECT_TRUE(mixer.can_mix_again(60000, 60480));
}

}  // namespace
}  // namespace kv
