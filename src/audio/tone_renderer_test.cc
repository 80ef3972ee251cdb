#include "audio/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "audio/tone_schedule.h"
#include "platform/ticks.h"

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

constexpr int64_t kHalf = ToneRenderer::kEdgeSamples / 2;

// A run that begins with a tone starts half an edge after the position, so
// that its rise begins there; the rest follows back to back, and the sound
// ends with the last fall.
TEST(ToneRenderer, RequestsFollowBackToBackFromThePosition) {
  ToneRenderer r;
  render(r, 1000);
  const float dot = 20.95f / 12;
  const int64_t run = 1000 + kHalf;
  EXPECT_EQ(r.submit(tone(800, dot)), run);
  EXPECT_EQ(r.submit(gap(9000, dot)), run + length_of(dot));
  EXPECT_EQ(r.submit(tone(800, 3 * dot)), run + 2 * length_of(dot));
  EXPECT_EQ(
      r.end(),
      run + kHalf + sample_at_counts(steps_to_counts(2 * tick_steps(dot) + tick_steps(3 * dot))));
  EXPECT_FALSE(r.idle());
}

TEST(ToneRenderer, AfterTheQueueRunsDryTheNextRequestStartsAtThePosition) {
  ToneRenderer r;
  r.submit(tone(800, 0.5f));
  render(r, 5000);  // longer than the tone
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 0.5f)), 5000 + kHalf);
  ToneRenderer g;
  render(g, 5000);
  EXPECT_EQ(g.submit(gap(800, 0.5f)), 5000);  // silence needs no room for a rise
}

TEST(ToneRenderer, PreRollHoldsOnlyTheFirstRun) {
  ToneRenderer r;
  r.hold_until(2880);
  EXPECT_EQ(r.submit(tone(800, 1)), 2880 + kHalf);
  EXPECT_EQ(r.submit(tone(800, 1)), 2880 + kHalf + length_of(1));
}

// Where a rendered 12 kHz tone crosses half amplitude: four samples a
// period from phase 0, so every other sample is a peak of the envelope.
struct Crossing {
  int64_t up, down;  // first sample at or above half, first below again
};
std::vector<Crossing> half_amplitude(const std::vector<float>& s) {
  std::vector<Crossing> found;
  bool on = false;
  int64_t quiet = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool loud = std::fabs(s[i]) >= 0.25f;
    if (loud) quiet = 0;
    if (!on && loud) {
      found.push_back({static_cast<int64_t>(i), -1});
      on = true;
    } else if (on && !loud && ++quiet == 3) {
      // A peak below half and the zero either side of it.
      found.back().down = static_cast<int64_t>(i) - 2;
      on = false;
    }
  }
  return found;
}

// Every element and gap has its exact length at half amplitude: the rise
// and fall are centred on the boundaries. Outside the edges the gaps are
// true silence; start-to-start times are those of the schedule.
class CentredEdges : public ::testing::TestWithParam<float> {};

TEST_P(CentredEdges, ElementsAndGapsHaveTheirExactLengthAtHalfAmplitude) {
  const float dot = GetParam();
  ToneRenderer r;
  render(r, 1000);
  const std::vector<ToneRequest> sent = {
      gap(12000, dot),     tone(12000, dot), gap(12000, dot),    tone(12000, 3 * dot),
      gap(12000, 3 * dot), tone(12000, dot), gap(12000, 5 * dot)};
  std::vector<SampleSpan> tones;
  int64_t run = 0;
  for (const auto& q : sent) {
    const int64_t start = r.submit(q);
    if (run == 0) run = start;
    if (!q.silent)
      tones.push_back({start, 0});
    else if (!tones.empty() && tones.back().end == 0)
      tones.back().end = start;
  }
  // The schedule is untouched: each start is the exact cumulative time.
  int64_t counts = 0;
  std::vector<int64_t> want;
  for (const auto& q : sent) {
    if (!q.silent) want.push_back(run + sample_at_counts(counts));
    counts += steps_to_counts(tick_steps(q.ticks));
  }
  ASSERT_EQ(tones.size(), want.size());
  const auto s = render_in_pieces(r, static_cast<size_t>(r.end() + 1000));
  const auto got = half_amplitude(s);
  ASSERT_EQ(got.size(), tones.size());
  // Half an edge, or half the tone or the gap beside it when that is less.
  auto edge = [](int64_t a, int64_t b) {
    return std::min({ToneRenderer::kEdgeSamples / 2, a / 2, b / 2});
  };
  int64_t quiet_from = 0;
  for (size_t k = 0; k < tones.size(); ++k) {
    const int64_t start = tones[k].start - 1000, end = tones[k].end - 1000;
    const int64_t length = end - start;
    const int64_t before = k ? tones[k].start - tones[k - 1].end : 2 * length_of(dot);
    const int64_t after =
        (k + 1 < tones.size() ? tones[k + 1].start : r.end() + 1000) - tones[k].end;
    EXPECT_EQ(tones[k].start, want[k]) << k;
    EXPECT_NEAR(static_cast<double>(got[k].up), static_cast<double>(start), 2) << k;
    EXPECT_NEAR(static_cast<double>(got[k].down), static_cast<double>(end), 2) << k;
    // The rise begins before the start, the fall ends after the end; only
    // silence between.
    const int64_t rise = edge(length, before), fall = edge(length, after);
    EXPECT_TRUE(all_zero(s, quiet_from, start - rise)) << k;
    EXPECT_GT(peak(s, start - rise, start - rise / 2), 0.0f) << k;
    EXPECT_GT(peak(s, end + fall / 2, end + fall), 0.0f) << k;
    quiet_from = end + fall;
  }
  EXPECT_TRUE(all_zero(s, quiet_from, static_cast<int64_t>(s.size())));
}

INSTANTIATE_TEST_SUITE_P(Speeds, CentredEdges,
                         ::testing::Values(20.95f / 15,  // 15 WPM: 78.96 ms
                                           20.95f / 99,  // 99 WPM: 12.0 ms
                                           0.03f));      // one step: 82 samples

// Edges are 5 ms, shorter where an element or the gap beside it is too
// short for them, and never step: a tone reaches full level where its rise
// ends and the level falls smoothly to exact zero.
TEST(ToneRenderer, EdgesAreSmoothAndStayWithinTheirNeighbours) {
  for (float dot : {20.95f / 12, 20.95f / 99, 0.03f}) {
    ToneRenderer r;
    r.submit(gap(700, dot));
    const int64_t start = r.submit(tone(700, dot));
    const int64_t end = r.submit(gap(700, dot));
    r.submit(tone(700, dot));
    r.submit(gap(700, 1));
    const auto s = render_in_pieces(r, static_cast<size_t>(r.end() + 500));
    const int64_t half = std::min<int64_t>(ToneRenderer::kEdgeSamples / 2, (end - start) / 2);
    EXPECT_TRUE(all_zero(s, 0, start - half)) << dot;
    EXPECT_GT(std::fabs(s[static_cast<size_t>(start - half + 2)]) +
                  std::fabs(s[static_cast<size_t>(start - half + 3)]),
              0.0f)
        << dot;
    if (end - start > ToneRenderer::kEdgeSamples + 100) {
      EXPECT_NEAR(peak(s, start + half, end - half), 0.5f, 0.001f) << dot;
    }
    EXPECT_LT(largest_step(s), sine_step(700)) << dot;
  }
}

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
    EXPECT_EQ(r.submit(tone(800, ticks)), kHalf + length_of(1)) << ticks;
    EXPECT_EQ(r.end(), 2 * kHalf + length_of(1)) << ticks;
    const auto s = render(r, static_cast<size_t>(length_of(1)));
    EXPECT_GT(peak(s, 1000, 2000), 0.49f) << ticks;
  }
}

// Exactly 0 ticks cuts the sound the caller asked for last. Asked, as an
// output asks, while the request before it still plays, everything before
// it plays whole; the latest request ends as soon as it has started, with
// the short fall; the next request follows right after.
TEST(ToneRenderer, CutEndsTheLatestRequestAsSoonAsItHasStarted) {
  ToneRenderer r;
  const int64_t first = r.submit(tone(800, 2));
  const int64_t between = r.submit(gap(800, 1));
  const int64_t last = r.submit(tone(800, 1));
  auto s = render(r, static_cast<size_t>(last - 512));  // the last request not begun
  const int64_t silence = r.submit(tone(800, 0));
  EXPECT_EQ(silence, last + ToneRenderer::kCutFallSamples);
  EXPECT_EQ(r.end(), silence);
  const auto rest = render(r, 20000);
  s.insert(s.end(), rest.begin(), rest.end());
  const int64_t half = kHalf;
  EXPECT_NEAR(peak(s, first + half, between - half), 0.5f, 0.001f);  // the tone whole
  EXPECT_TRUE(all_zero(s, between + half, last - half));             // the gap whole
  EXPECT_GT(peak(s, last - half / 2, last), 0.1f);                   // the last one begun
  EXPECT_TRUE(all_zero(s, silence, static_cast<int64_t>(s.size())));
  EXPECT_LT(largest_step(s), sine_step(800) + 0.5f * 3.1416f / 96);
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 1)), last + 20000 - 512 + half);
}

// A gap asked last is cut at its start: the tone before it plays whole and
// the next tone follows once that tone's fall is over.
TEST(ToneRenderer, CutOfAGapKeepsTheToneBeforeItWhole) {
  ToneRenderer r;
  const int64_t start = r.submit(tone(800, 1));
  const int64_t end = r.submit(gap(800, 3));
  auto s = render(r, static_cast<size_t>(end - 512));
  const int64_t half = ToneRenderer::kEdgeSamples / 2;
  EXPECT_EQ(r.submit(tone(800, 0)), end + half);
  EXPECT_EQ(r.submit(tone(800, 1)), end + 2 * half);
  const auto rest = render(r, 6000);
  s.insert(s.end(), rest.begin(), rest.end());
  EXPECT_NEAR(peak(s, start + half, end - half), 0.5f, 0.001f);
  EXPECT_GE(std::fabs(s[static_cast<size_t>(end - 2)]) + std::fabs(s[static_cast<size_t>(end - 3)]),
            0.24f);  // still at half amplitude just before its end
  EXPECT_LT(largest_step(s), sine_step(800));
}

// A cut while the latest tone sounds ends it within a millisecond, without
// a step.
TEST(ToneRenderer, CutWhileTheToneSoundsFallsWithinAMillisecond) {
  ToneRenderer r;
  r.submit(tone(800, 2));
  auto before = render(r, 3000);  // mid tone
  const int64_t silence = r.submit(tone(800, 0));
  EXPECT_EQ(silence, 3000 + ToneRenderer::kCutFallSamples);
  auto after = render(r, 20000);
  EXPECT_GT(std::fabs(after[0]) + std::fabs(after[5]) + std::fabs(after[10]), 0.0f);
  EXPECT_TRUE(all_zero(after, ToneRenderer::kCutFallSamples, 20000));
  before.insert(before.end(), after.begin(), after.end());
  // The sine's own slope plus that of a 1 ms fall; a click would be ~0.5.
  EXPECT_LT(largest_step(before), sine_step(800) + 0.5f * 3.1416f / 96);
}

// sound_end() tells an output when only silence is left: it follows the
// latest audible element, not gaps, inaudible tones or what a cut dropped.
TEST(ToneRenderer, SoundEndIgnoresSilenceAndFollowsCuts) {
  ToneRenderer r;
  const int64_t half = ToneRenderer::kEdgeSamples / 2;
  r.submit(tone(800, 1));
  const int64_t first_end = r.submit(gap(800, 5));
  r.submit(tone(25000, 2));                    // too high to hear
  EXPECT_EQ(r.sound_end(), first_end + half);  // the fall ends after the boundary
  r.submit(tone(800, 1));
  EXPECT_EQ(r.sound_end(), r.end());
  const int64_t now = r.end() - 200;
  render(r, static_cast<size_t>(now));
  r.submit(tone(800, 0));  // cut while the last tone sounds
  EXPECT_EQ(r.sound_end(), now + ToneRenderer::kCutFallSamples);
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
  r.skip_to(length_of(3) - 200);  // before the rise
  render(reference, static_cast<size_t>(length_of(3) - 200));
  EXPECT_EQ(r.position(), reference.position());
  const auto got = render(r, 4000), want = render(reference, 4000);
  EXPECT_EQ(got, want);
  r.skip_to(10);  // never backwards
  EXPECT_EQ(r.position(), length_of(3) - 200 + 4000);
  r.skip_to(10 * length_of(3));  // past everything: a new request starts there
  EXPECT_TRUE(r.idle());
  EXPECT_EQ(r.submit(tone(800, 1)), 10 * length_of(3) + kHalf);
}

// Rendering again from a sample already rendered gives the same samples:
// the tones and the phase are as they were there, however far the renderer
// had gone and in whatever pieces.
TEST(ToneRenderer, RenderedAgainFromAnEarlierSampleTheSoundIsTheSame) {
  ToneRenderer r;
  r.submit(tone(800, 2));
  r.submit(gap(800, 1));
  r.submit(tone(700, 1));
  r.submit(gap(800, 1));
  r.submit(tone(900, 3));
  r.submit(gap(800, 2));
  r.submit(tone(600, 4));
  constexpr int64_t kTo = ToneRenderer::kRewindSamples + 8000;
  const auto first = render_in_pieces(r, kTo);
  for (const int64_t back_to : {kTo - 1000, kTo - 7000, kTo - ToneRenderer::kRewindSamples}) {
    r.rewind_to(back_to);
    EXPECT_EQ(r.position(), back_to);
    const auto again = render_in_pieces(r, static_cast<size_t>(kTo - back_to));
    for (int64_t i = back_to; i < kTo; ++i)
      ASSERT_NEAR(again[static_cast<size_t>(i - back_to)], first[static_cast<size_t>(i)], 1e-5f)
          << "back to " << back_to << ", sample " << i;
  }
  // Not before what it keeps, nor before a skip.
  r.rewind_to(0);
  EXPECT_EQ(r.position(), kTo - ToneRenderer::kRewindSamples);
  render(r, ToneRenderer::kRewindSamples);
  r.skip_to(kTo + 4000);
  r.rewind_to(kTo + 1000);
  EXPECT_EQ(r.position(), kTo + 4000);
}

// A cut as heard, after the renderer has gone ahead: the tone sounding where
// the listener is plays whole and what had not begun there is dropped; the
// latest request's tone, when it sounds there, falls within a millisecond.
TEST(ToneRenderer, CutAsHeardKeepsTheToneBegunAndDropsWhatHadNot) {
  const int64_t half = kHalf;
  {
    ToneRenderer r;
    const int64_t first = r.submit(tone(800, 2));
    const int64_t between = r.submit(gap(800, 1));
    const int64_t last = r.submit(tone(800, 1));
    auto s = render(r, static_cast<size_t>(last + 1000));  // ahead into the last tone
    r.rewind_to(first + 1000);                             // where the listener is
    const int64_t silence = r.cut_unheard();
    EXPECT_EQ(silence, between + half);
    const auto again = render(r, static_cast<size_t>(last + 1000 - (first + 1000)));
    std::copy(again.begin(), again.end(), s.begin() + first + 1000);
    EXPECT_NEAR(peak(s, first + half, between - half), 0.5f, 0.001f);  // the tone whole
    EXPECT_TRUE(all_zero(s, between + half, static_cast<int64_t>(s.size())));
    EXPECT_LT(largest_step(s), sine_step(800));
    EXPECT_TRUE(r.starts_run());
    EXPECT_EQ(r.submit(tone(800, 1)), last + 1000 + half);
  }
  {
    ToneRenderer r;
    r.submit(tone(800, 3));
    auto s = render(r, 6000);
    r.rewind_to(3000);
    EXPECT_EQ(r.cut_unheard(), 3000 + ToneRenderer::kCutFallSamples);
    const auto again = render(r, 3000);
    std::copy(again.begin(), again.end(), s.begin() + 3000);
    EXPECT_TRUE(all_zero(s, 3000 + ToneRenderer::kCutFallSamples, 6000));
    EXPECT_LT(largest_step(s), sine_step(800) + 0.5f * 3.1416f / 96);
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A program that asks for each request a lead ahead of the listener, while
// the renderer has gone far ahead into silence: every request, rendered
// again from where it may change, falls exactly where a renderer that had
// them all queued puts it, edges and joins included.
struct FollowCase {
  const char* name;
  std::vector<ToneRequest> requests;
};

class FollowingTheListener : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowingTheListener, RequestsFallWhereTheScheduleHasThem) {
  const auto& requests = GetParam().requests;
  constexpr int64_t kLead = 480, kAhead = 7200, kMargin = 96;
  ToneRenderer ideal;
  std::vector<int64_t> starts;
  for (const auto& q : requests) starts.push_back(ideal.submit(q));
  const auto total = static_cast<size_t>(ideal.end() + kAhead + 2000);
  const auto want = render(ideal, total);

  ToneRenderer r;
  std::vector<float> got;
  auto render_to = [&](int64_t sample) {
    const auto more = render(r, static_cast<size_t>(sample - r.position()));
    got.insert(got.end(), more.begin(), more.end());
  };
  r.submit(requests[0]);
  for (size_t i = 1; i < requests.size(); ++i) {
    const int64_t listener = starts[i] - kLead;
    render_to(std::max(r.position(), listener + kAhead));
    const int64_t end = r.position();
    const int64_t again = r.rewind_for(requests[i], listener + kMargin);
    EXPECT_GE(again, listener + kMargin) << "request " << i;
    EXPECT_EQ(r.submit(requests[i]), starts[i]) << "request " << i;
    got.resize(static_cast<size_t>(again));
    render_to(end);
  }
  render_to(static_cast<int64_t>(total));
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FollowingTheListener,
    ::testing::Values(
        FollowCase{"letters", {tone(800, 1), gap(800, 1), tone(800, 3), gap(800, 3), tone(800, 1)}},
        FollowCase{"joined_tones", {tone(800, 1), tone(700, 2), tone(900, 1), gap(800, 2)}},
        FollowCase{"gaps_shorter_than_edges",
                   {tone(800, 1), gap(800, 0.05f), tone(800, 1), gap(800, 0.02f), tone(600, 1)}},
        FollowCase{"short_tones", {tone(800, 0.05f), gap(800, 1), tone(800, 0.03f), gap(800, 1)}},
        FollowCase{"silence_first", {gap(800, 2), tone(800, 1), gap(800, 1), tone(800, 1)}}),
    [](const ::testing::TestParamInfo<FollowCase>& c) { return std::string(c.param.name); });

// A tone asked for too late to rise where the schedule has it (its rise
// would begin before the first sample still free) starts a new run there
// instead: whole, late by at most half an edge after the free sample, and
// without a step.
TEST(ToneRenderer, ATooLateToneStartsWholeWhereItStillCan) {
  ToneRenderer ideal;
  ideal.submit(tone(800, 1));
  ideal.submit(gap(800, 1));
  const int64_t gap_end = ideal.submit(tone(800, 1));
  ToneRenderer r;
  r.submit(tone(800, 1));
  const int64_t after = r.submit(gap(800, 1));
  auto s = render(r, static_cast<size_t>(after + 8000));
  const int64_t from = gap_end - 10;  // inside where the next rise had to begin
  const int64_t again = r.rewind_for(tone(800, 1), from);
  EXPECT_GE(again, from);
  const int64_t start = r.submit(tone(800, 1));
  EXPECT_GE(start, from + kHalf);
  EXPECT_LE(start, gap_end + kHalf);
  const auto more = render(r, static_cast<size_t>(after + 8000 - again));
  std::copy(more.begin(), more.end(), s.begin() + again);
  EXPECT_LT(largest_step(s), sine_step(800));
  EXPECT_NEAR(peak(s, start, start + length_of(1) - kHalf), 0.5f, 0.001f);
}

}  // namespace
}  // namespace kv
