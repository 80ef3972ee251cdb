#include "audio/paced_tone_output.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "audio/tone_schedule.h"
#include "platform/ticks.h"

namespace kv {
namespace {

// Time moves only when the output sleeps (or the test moves it).
class FakePaceClock : public PaceClock {
 public:
  int64_t now_ns() override { return now; }
  void sleep_until_ns(int64_t t) override {
    sleeps.push_back(t - now);
    if (t > now) now = t;
  }
  int64_t now = 7'000'000'000;  // any start
  std::vector<int64_t> sleeps;
};

class RecordingSink : public SampleSink {
 public:
  void write(const float* s, size_t n) override { samples.insert(samples.end(), s, s + n); }
  void release() override { ++releases; }
  void reacquire() override { ++reacquires; }
  std::vector<float> samples;
  int releases = 0, reacquires = 0;
};

constexpr int64_t kLead = 512;
// A run that begins with a tone leaves half an edge for its rise, and the
// last fall ends half an edge after the last tone.
constexpr int64_t kHalf = ToneRenderer::kEdgeSamples / 2;
int64_t samples_of(float ticks) {
  return sample_at_counts(steps_to_counts(tick_steps(ticks)));
}

ToneRequest tone(float ticks) {
  return ToneRequest{800, ticks, false};
}
ToneRequest gap(float ticks) {
  return ToneRequest{800, ticks, true};
}

struct PacedFixture : ::testing::Test {
  FakePaceClock clock;
  RecordingSink sink;
  PacedToneOutput out{clock, &sink, kLead};
  int64_t t0 = clock.now;
  int64_t elapsed_samples() { return out.now_sample(); }
};

// The program runs one tone ahead: the first request returns at once, the
// next when no more than the lead remains before it starts.
TEST_F(PacedFixture, RequestReturnsWhenTheOneBeforeHasAllButFinished) {
  out.sound(tone(1));
  EXPECT_EQ(clock.now, t0);
  out.sound(gap(1));
  EXPECT_EQ(elapsed_samples(), kHalf + samples_of(1) - kLead);
  out.sound(tone(2));
  EXPECT_EQ(elapsed_samples(), kHalf + sample_at_counts(2 * 33 * 2048) - kLead);
  for (int64_t s : clock.sleeps) EXPECT_LE(s, 50'000'000);  // no long blind sleeps
}

// What would be heard goes to the sink sample for sample: tones at their
// exact places, back to back, then the silence of the time between requests.
TEST_F(PacedFixture, SinkGetsEverySampleIncludingIdleTime) {
  out.sound(tone(1));
  out.sound(gap(1));
  out.drain();
  const int64_t end = kHalf + sample_at_counts(2 * 33 * 2048);
  EXPECT_EQ(elapsed_samples(), end);
  ASSERT_EQ(static_cast<int64_t>(sink.samples.size()), end);
  clock.now += 1'000'000'000;  // a second in a menu
  out.sound(tone(1));          // starts now
  out.drain();
  ASSERT_EQ(static_cast<int64_t>(sink.samples.size()), end + 48000 + kHalf + samples_of(1) + kHalf);

  ToneRenderer reference;
  reference.submit(tone(1));
  reference.submit(gap(1));
  std::vector<float> want(static_cast<size_t>(end + 48000));
  reference.render(want.data(), want.size());
  reference.submit(tone(1));
  want.resize(sink.samples.size());
  reference.render(want.data() + end + 48000, want.size() - static_cast<size_t>(end + 48000));
  EXPECT_EQ(sink.samples, want);
}

TEST_F(PacedFixture, DrainWaitsForTheEndAndReturnsAtOnceWhenIdle) {
  out.sound(tone(3));
  out.drain();
  EXPECT_EQ(elapsed_samples(), kHalf + samples_of(3) + kHalf);
  const int64_t before = clock.now;
  out.drain();
  EXPECT_EQ(clock.now, before);
}

// Requests that play nothing do not hang and do not wait beyond the sound
// already queued.
TEST_F(PacedFixture, NothingToPlayDoesNotWait) {
  for (float ticks : {std::numeric_limits<float>::quiet_NaN(), -3.0f, 0.0f, 0.001f}) {
    out.sound(tone(ticks));
  }
  EXPECT_EQ(clock.now, t0);
  out.sound(tone(2));
  out.sound(tone(-1));
  EXPECT_EQ(elapsed_samples(), kHalf + samples_of(2) - kLead);
}

// A cut asked while the gap before it is the latest request: the tone
// before plays whole, the gap ends as it begins, and the next tone follows
// once the tone's fall is over, without waiting for the gap.
TEST_F(PacedFixture, CutEndsTheLatestRequestAndTheNextFollowsAtOnce) {
  out.sound(tone(2));
  out.sound(gap(2));  // returns near the end of the tone
  out.sound(tone(0));
  const int64_t tone_end = kHalf + samples_of(2);
  EXPECT_EQ(elapsed_samples(), tone_end + kHalf - kLead);
  out.sound(tone(1));
  EXPECT_EQ(elapsed_samples(), tone_end + 2 * kHalf - kLead);
  out.drain();
  EXPECT_EQ(static_cast<int64_t>(sink.samples.size()),
            tone_end + 2 * kHalf + samples_of(1) + kHalf);
}

// While a child program has the output, this one writes nothing; afterwards
// its sound continues after what the child added.
TEST_F(PacedFixture, ReleaseHandsTheSinkOverAndReacquireCarriesOn) {
  out.sound(tone(1));
  out.drain();
  const size_t written = sink.samples.size();
  out.release();
  EXPECT_EQ(sink.releases, 1);
  clock.now += 5'000'000'000;  // the child runs
  out.sound(tone(1));          // nothing happens while released
  EXPECT_EQ(sink.samples.size(), written);
  out.reacquire();
  EXPECT_EQ(sink.reacquires, 1);
  const int64_t back = clock.now, back_sample = out.now_sample();
  out.sound(tone(1));
  EXPECT_EQ(clock.now, back);
  out.drain();
  EXPECT_EQ(sink.samples.size(), written + static_cast<size_t>(kHalf + samples_of(1) + kHalf));
  EXPECT_EQ(out.now_sample() - back_sample, kHalf + samples_of(1) + kHalf);
}

// A failed device hands its queue over: the paced output plays it on from
// where the device stopped.
TEST(PacedToneOutput, CarriesOnWithAQueueItIsGiven) {
  ToneRenderer renderer;
  renderer.submit(tone(2));
  std::vector<float> some(1000);
  renderer.render(some.data(), some.size());
  FakePaceClock clock;
  RecordingSink sink;
  PacedToneOutput out(clock, &sink, kLead, std::move(renderer));
  out.drain();
  EXPECT_EQ(static_cast<int64_t>(sink.samples.size()), kHalf + samples_of(2) + kHalf - 1000);
}

// A stopped device hands its queue over as it stood at the moment it
// stopped; time since then counts, and the queue can be taken back, caught
// up to now, to play on the device again.
TEST(PacedToneOutput, CountsFromTheBaseGivenAndHandsTheQueueBack) {
  FakePaceClock clock;
  ToneRenderer renderer;
  renderer.submit(gap(10));
  const int64_t stopped_ns = clock.now;
  clock.now += 200'000'000;  // noticed 200 ms later
  PacedToneOutput out(clock, nullptr, kLead, std::move(renderer), stopped_ns);
  EXPECT_EQ(out.now_sample(), 9600);
  out.sound(gap(1));  // behind the gap: waits for it, not 200 ms longer
  EXPECT_EQ(out.now_sample(), samples_of(10) - kLead);
  out.sound(tone(2));
  const int64_t tone_at = sample_at_counts(11 * 33 * 2048);
  EXPECT_EQ(out.now_sample(), tone_at - kLead);
  ToneRenderer back = out.take_renderer();
  EXPECT_EQ(back.position(), tone_at - kLead);
  EXPECT_EQ(back.sound_end(), sample_at_counts(13 * 33 * 2048) + kHalf);  // with its fall
  // Nothing is left behind: this output is empty and waits for nothing.
  const int64_t before = clock.now;
  out.drain();
  EXPECT_EQ(clock.now, before);
}

// Without a sink nothing is rendered: hours of waiting cost nothing, and
// the time still counts.
TEST(PacedToneOutput, WithoutASinkTimePassesWithoutRendering) {
  FakePaceClock clock;
  PacedToneOutput out(clock, nullptr, kLead);
  out.sound(tone(1));
  clock.now += int64_t{10} * 3600 * 1'000'000'000;
  const int64_t start_sample = out.now_sample();
  out.sound(tone(1));
  out.sound(gap(1));
  EXPECT_EQ(out.now_sample(), start_sample + kHalf + samples_of(1) - kLead);
}

}  // namespace
}  // namespace kv
