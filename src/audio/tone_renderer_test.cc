#include "audio/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/ticks.h"
#include "audio/tone_schedule.h"

namespace kv {
namespace {

ToneRequest tone(int hz, float ticks) {
  return ToneRequest{hz, ticks, false};
}
ToneRequest gap(int hz, float ticks) {
  return ToneRequest{hz, ticks, true};
}

// Samples of a duration in ticks when it starts a run.
int64_t length_of(float ticks) {
  return sample_at_counts(steps_to_counts(tick_steps(ticks)));
}

std::vector<float> render(ToneRenderer& r, size_t frames) {
  std::vector<float> out(frames, 123.0f);
  r.render(out.data(), out.size());
  return out;
}

// Renders in awkward buffer sizes, as an audio callback would.
std::vector<float> render_in_pieces(ToneRenderer& r, size_t frames) {
  std::vector<float> out(frames);
  size_t done = 0, piece = 1;
  while (done < frames) {
    size_t n = std::min(piece, frames - done);
    r.render(out.data() + done, n);
    done += n;
    piece = piece * 7 % 613 + 1;
  }
  return out;
}

bool all_zero(const std::vector<float>& s, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i)
    if (s[static_cast<size_t>(i)] != 0.0f) return false;
  return true;
}

float peak(const std::vector<float>& s, int64_t from, int64_t to) {
  float p = 0;
  for (int64_t i = from; i < to; ++i) p = std::max(p, std::fabs(s[static_cast<size_t>(i)]));
  return p;
}

// Largest change from one sample to the next: a pure sine of f at amplitude
// A changes by at most 2 pi f A / 48000 a sample; a step shows far above it.
float largest_step(const std::vector<float>& s) {
  float m = 0;
  for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
  return m;
}
float sine_step(int hz) {
  return static_cast<float>(2 * std::numbers::pi * hz * ToneRenderer::kAmplitude / 48000.0) * 1.01f;
}

TEST(ToneRenderer, RequestsFollowBackToBackFromThePosition) {
  ToneRenderer r;
  render(r, 1000);
  const float dot = 20.95f / 12;
  EXPECT_EQ(r.submit(tone(800, dot)), 1000);
  EXPECT_EQ(r.submit(gap(9000, dot)), 1000 + length_of(dot));
  EXPECT_EQ(r.submit(tone(800, 3 * dot)), 1000 + 2 * length_of(dot));
  EXPECT_EQ(r.end(),
            1000 + sample_at_counts(steps_to_counts(2 * tick_steps(dot) + tick_steps(3 * dot))));
  EXPECT_FALSE(r.idle());
}

TEST(ToneRenderer, AfterTheQueueRunsDryTheNextRequestStartsAtThePosition) {
  ToneRenderer r;
  r.submit(tone(800, 0.5f));
  render(r, 5000);  // longer than the tone
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 0.5f)), 5000);
}

TEST(ToneRenderer, PreRollHoldsOnlyTheFirstRun) {
  ToneRenderer r;
  r.hold_until(2880);
  EXPECT_EQ(r.submit(tone(800, 1)), 2880);
  EXPECT_EQ(r.submit(tone(800, 1)), 2880 + length_of(1));
}

// A tone's energy is inside its duration: zero before its first sample and
// from its end on, rising and falling smoothly, full level in the middle.
TEST(ToneRenderer, ToneShapedInsideItsDuration) {
  ToneRenderer r;
  render(r, 100);
  const int64_t len = length_of(2);  // ~113 ms
  r.submit(gap(800, 0.2f));
  const int64_t start = r.submit(tone(700, 2));
  r.submit(gap(700, 1));
  const auto s = render_in_pieces(r, static_cast<size_t>(start + len + 3000 - 100));
  auto at = [&](int64_t i) { return i - 100; };
  EXPECT_TRUE(all_zero(s, 0, at(start)));
  EXPECT_TRUE(all_zero(s, at(start + len), static_cast<int64_t>(s.size())));
  EXPECT_LT(peak(s, at(start), at(start + 10)), 0.002f);              // rise begins near 0
  EXPECT_LT(peak(s, at(start + len - 10), at(start + len)), 0.002f);  // fall ends near 0
  EXPECT_LT(peak(s, at(start), at(start + 120)), 0.3f);               // still rising at 2.5 ms
  EXPECT_NEAR(peak(s, at(start + 240), at(start + len - 240)), 0.5f, 0.001f);
  EXPECT_LT(largest_step(s), sine_step(700));
}

struct EdgeCase {
  float ticks;
  int64_t edge;  // expected rise length in samples
};

class ToneEdges : public ::testing::TestWithParam<EdgeCase> {};

// Edges are 5 ms, or a quarter of the tone when that is shorter: full level
// is reached exactly at the end of the rise.
TEST_P(ToneEdges, RiseLastsFiveMillisecondsOrAQuarterOfTheTone) {
  ToneRenderer r;
  const int64_t len = length_of(GetParam().ticks);
  const int64_t edge = GetParam().edge;
  ASSERT_EQ(r.submit(tone(1000, GetParam().ticks)), 0);
  const auto s = render(r, static_cast<size_t>(len + 10));
  EXPECT_LT(peak(s, 0, edge / 2), 0.5f * 0.55f);
  EXPECT_GT(peak(s, edge / 2, edge), 0.5f * 0.45f);
  if (len - 2 * edge > 48) {
    EXPECT_NEAR(peak(s, edge, len - edge), 0.5f, 0.002f);
  }
  EXPECT_TRUE(all_zero(s, len, len + 10));
  EXPECT_LT(largest_step(s), sine_step(1000));
}

INSTANTIATE_TEST_SUITE_P(Table, ToneEdges,
                         ::testing::Values(EdgeCase{20.95f / 12, 240},  // 12 WPM dot: 4694 samples
                                           EdgeCase{20.95f / 99, 144},  // 99 WPM dot: 576
                                           EdgeCase{0.03f, 20}));       // one step: 82

// Tones that follow each other directly (no gap between them) join with no
// step, whether the frequency stays or changes.
TEST(ToneRenderer, NoStepBetweenConsecutiveTones) {
  ToneRenderer r;
  r.submit(tone(600, 0.3f));
  r.submit(tone(600, 0.3f));
  r.submit(tone(1200, 0.3f));
  r.submit(tone(600, 0.01f));
  const auto s = render_in_pieces(r, 4 * 2719);
  EXPECT_LT(largest_step(s), sine_step(1200));
  EXPECT_GT(peak(s, 0, 3 * 815), 0.49f);
}

struct SilenceCase {
  const char* name;
  ToneRequest request;
};

class RenderedSilence : public ::testing::TestWithParam<SilenceCase> {};

// Gaps are exact zeros whatever frequency they carry, and so are tones too
// high to hear (they would alias into the audible range).
TEST_P(RenderedSilence, ExactZeros) {
  ToneRenderer r;
  r.submit(GetParam().request);
  const auto s = render_in_pieces(r, 3000);
  EXPECT_TRUE(all_zero(s, 0, 3000)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, RenderedSilence,
                         ::testing::Values(SilenceCase{"gap at an audible hz", gap(800, 1)},
                                           SilenceCase{"gap at the top hz", gap(32767, 1)},
                                           SilenceCase{"tone above hearing", tone(24000, 1)},
                                           SilenceCase{"tone above the top hz", tone(99999, 1)}));

TEST(ToneRenderer, FrequencyBelowTheRangeIsClampedUp) {
  ToneRenderer low, clamped;
  low.submit(tone(5, 1));
  clamped.submit(tone(37, 1));
  const auto s = render(clamped, 2800);
  EXPECT_EQ(render(low, 2800), s);
  EXPECT_GT(peak(s, 0, 2800), 0.45f);
}

// Durations that make no steps (NaN, negative, below 1/44 tick) play nothing
// and do not cut the sounding tone; the request starts where the queue ends.
TEST(ToneRenderer, DurationsOfNoStepsPlayNothingAndCutNothing) {
  for (float ticks : {std::numeric_limits<float>::quiet_NaN(), -1.0f, -0.0001f, 0.01f}) {
    ToneRenderer r;
    r.submit(tone(800, 1));
    render(r, 500);
    EXPECT_EQ(r.submit(tone(800, ticks)), length_of(1)) << ticks;
    EXPECT_EQ(r.end(), length_of(1)) << ticks;
    const auto s = render(r, static_cast<size_t>(length_of(1)));
    EXPECT_GT(peak(s, 1000, 2000), 0.49f) << ticks;
  }
}

// Exactly 0 ticks cuts: the sounding tone falls within a millisecond, without
// a step; everything queued behind it is dropped; the next request begins a
// new run right after the fall.
TEST(ToneRenderer, CutEndsTheToneAtOnceAndDropsTheQueue) {
  ToneRenderer r;
  r.submit(tone(800, 2));
  r.submit(gap(800, 1));
  r.submit(tone(800, 2));
  auto before = render(r, 3000);  // mid first tone
  const int64_t silence = r.submit(tone(800, 0));
  EXPECT_EQ(silence, 3000 + ToneRenderer::kCutFallSamples);
  EXPECT_EQ(r.end(), silence);
  auto after = render(r, 20000);
  EXPECT_GT(std::fabs(after[0]) + std::fabs(after[5]) + std::fabs(after[10]), 0.0f);
  EXPECT_TRUE(all_zero(after, ToneRenderer::kCutFallSamples, 20000));
  before.insert(before.end(), after.begin(), after.end());
  // The sine's own slope plus that of a 1 ms fall; a click would be ~0.5.
  EXPECT_LT(largest_step(before), sine_step(800) + 0.5f * 3.1416f / 96);
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 1)), 23000);
}

TEST(ToneRenderer, CutDuringAGapDropsTheToneWaitingBehindIt) {
  ToneRenderer r;
  r.submit(gap(800, 1));
  const int64_t next = r.submit(tone(800, 1));
  render(r, 1000);
  EXPECT_EQ(r.submit(tone(800, 0)), 1000);  // silence begins now
  const auto s = render(r, static_cast<size_t>(next + 3000));
  EXPECT_TRUE(all_zero(s, 0, static_cast<int64_t>(s.size())));
  EXPECT_EQ(r.submit(tone(800, 1)), r.position());
}

TEST(ToneRenderer, CutBeforeAnythingStartedLeavesNothing) {
  ToneRenderer r;
  r.hold_until(2880);
  r.submit(tone(800, 1));
  EXPECT_EQ(r.submit(tone(800, 0)), 0);
  EXPECT_TRUE(r.idle());
  EXPECT_TRUE(all_zero(render(r, 6000), 0, 6000));
}

// sound_end() tells an output when only silence is left: it follows the
// latest audible element, not gaps, inaudible tones or what a cut dropped.
TEST(ToneRenderer, SoundEndIgnoresSilenceAndFollowsCuts) {
  ToneRenderer r;
  r.submit(tone(800, 1));
  r.submit(gap(800, 5));
  r.submit(tone(25000, 2));  // too high to hear
  EXPECT_EQ(r.sound_end(), length_of(1));
  r.submit(tone(800, 1));
  EXPECT_EQ(r.sound_end(), r.end());
  render(r, 100);
  r.submit(tone(800, 0));  // cut while the first tone sounds
  EXPECT_EQ(r.sound_end(), 100 + ToneRenderer::kCutFallSamples);
  EXPECT_EQ(r.sound_end(), r.end());
}

TEST(ToneRenderer, AudibleOnlyForTonesThatRenderSound) {
  struct Case {
    ToneRequest request;
    bool audible;
  };
  for (const Case& c :
       {Case{tone(800, 1), true}, Case{tone(20000, 1), true}, Case{gap(800, 1), false},
        Case{tone(20001, 1), false}, Case{tone(800, 0), false}, Case{tone(800, 0.001f), false},
        Case{tone(800, -1), false}, Case{tone(10, 1), true}}) {
    EXPECT_EQ(ToneRenderer::audible(c.request), c.audible)
        << c.request.hz << " Hz, " << c.request.ticks << " ticks";
  }
}

// Skipping passes time as rendering would: queued silence is used up and
// what comes after it starts where it was scheduled.
TEST(ToneRenderer, SkipUsesUpSilenceAndKeepsTheSchedule) {
  ToneRenderer r, reference;
  for (ToneRenderer* x : {&r, &reference}) {
    x->submit(gap(800, 3));
    x->submit(tone(800, 1));
  }
  r.skip_to(length_of(3) - 10);
  render(reference, static_cast<size_t>(length_of(3) - 10));
  EXPECT_EQ(r.position(), reference.position());
  const auto got = render(r, 4000), want = render(reference, 4000);
  EXPECT_EQ(got, want);
  r.skip_to(10);  // never backwards
  EXPECT_EQ(r.position(), length_of(3) - 10 + 4000);
  r.skip_to(10 * length_of(3));  // past everything: a new request starts there
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 1)), 10 * length_of(3));
}

}  // namespace
}  // namespace kv
