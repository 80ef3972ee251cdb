#include "audio/stream_tone_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/tone_renderer.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

// A device that holds the last `kHeld` samples written unplayed and lets
// them be written again, as a sound server does: its callback runs on a
// thread of its own, a millisecond of samples at a time, and never while
// what was handed over is written again. Following the listener, it plays
// on the steady clock from its start and says when each sample leaves, and
// holds `kHeldFollowing`, as a sound server with large buffers does.
class HeldDevice final : public StreamToneOutput {
 public:
  static constexpr int64_t kHeld = 2400;           // 50 ms
  static constexpr int64_t kHeldFollowing = 7200;  // 150 ms
  static constexpr int64_t kFollowingLead = 2400;  // time enough on a busy machine
  static constexpr int64_t kMargin = 96;           // written again from 2 ms after the listener
  explicit HeldDevice(bool follow = false, RenderMix* mix = nullptr)
      : StreamToneOutput({480, 0, 0, follow ? kFollowingLead : 480, 0}, mix), follow_(follow) {
    follow_listener(follow);
  }
  ~HeldDevice() override { close_stream(true); }

  // The sample the listener hears now (following only).
  int64_t listener() const { return (now_ns() - t0_) * 48 / 1'000'000; }

  std::vector<float> written() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return written_;
  }
  size_t size() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return written_.size();
  }
  // A tone after silence is then placed where the device reads next, and
  // its time known only from the device's next report.
  void place_where_read() { placed_ = false; }
  // The device's report: `sample` leaves at `ns`.
  void report(int64_t sample, int64_t ns) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    publish_heard(sample, ns);
  }

 private:
  static int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t leaves_ns(int64_t sample) const { return t0_ + sample * 1'000'000 / 48; }
  bool open_stream(std::string&) override {
    running_ = true;
    t0_ = now_ns();
    thread_ = std::thread([this] {
      while (running_) {
        {
          std::lock_guard<std::recursive_mutex> lock(mu_);
          float buf[48];
          do {
            const auto first = static_cast<int64_t>(written_.size());
            if (!render(buf, 48, follow_ ? leaves_ns(first) : 0)) stopped_ = true;
            written_.insert(written_.end(), buf, buf + 48);
          } while (follow_ && static_cast<int64_t>(written_.size()) < listener() + kHeldFollowing);
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    return true;
  }
  void pause_stream() override {}
  bool resume_stream(std::string&) override { return true; }
  void close_stream(bool) override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  std::string stream_trouble() override { return ""; }
  double tail_latency_s() override { return 0; }
  void apply_profile() override { use_lead(profile()); }
  void hold_callback() override { mu_.lock(); }
  void release_callback() override { mu_.unlock(); }
  void request_handed_over(bool) override {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<float> again(ToneRenderer::kRewindSamples);
    bool where_read = !placed_;
    const int64_t from = follow_ ? listener() + kMargin : 0;
    const int64_t back = follow_ ? static_cast<int64_t>(written_.size()) - from : kHeld;
    const size_t n =
        back > 0 ? render_again(back, follow_ ? leaves_ns(from) : 0, again.data(), &where_read) : 0;
    std::copy(again.begin(), again.begin() + static_cast<long>(n),
              written_.end() - static_cast<long>(n));
    if (n == 0) return;
    rewritten_at_ = static_cast<int64_t>(written_.size() - n);
    if (first_rewritten_at_ < 0) first_rewritten_at_ = rewritten_at_;
  }

 public:
  int64_t rewritten_at_ = -1, first_rewritten_at_ = -1;
  std::atomic<bool> stopped_{false};  // stopped for silence

 private:
  const bool follow_;
  bool placed_ = true;
  std::atomic<int64_t> t0_{0};
  std::recursive_mutex mu_;
  std::vector<float> written_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

ToneRequest tone(int hz, float ticks) {
  return ToneRequest{hz, ticks, false};
}

// A mix of its own sound and a gain on the tones, both set by the sample's
// number alone, so that a renderer with another gives the same; it lays
// itself again over what it mixed last.
class SampleMix final : public RenderMix {
 public:
  void mix(float* out, size_t frames, int64_t first) override {
    lay(out, frames, first);
    mixed_to_ = first + static_cast<int64_t>(frames);
  }
  bool sounding() const override { return true; }
  bool can_mix_again(int64_t first, int64_t end) const override {
    return end == mixed_to_ && first >= end - 32768;
  }
  void mix_again(float* out, size_t frames, int64_t first) override { lay(out, frames, first); }

 private:
  static void lay(float* out, size_t frames, int64_t first) {
    for (size_t i = 0; i < frames; ++i) {
      const double s = static_cast<double>(first + static_cast<int64_t>(i));
      out[i] =
          static_cast<float>(out[i] * (0.6 + 0.3 * std::sin(s / 900)) + 0.02 * std::sin(s * 0.37));
    }
  }
  int64_t mixed_to_ = 0;
};

void wait_for_size(HeldDevice& d, size_t n) {
  for (int i = 0; i < 5000 && d.size() < n; ++i) std::this_thread::sleep_for(1ms);
}

float largest_step(const std::vector<float>& s) {
  float m = 0;
  for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
  return m;
}

// A tone asked for after silence starts in what the device still holds,
// not after it: the whole stream is then what a renderer gives that had the
// tone at that sample, to the sample.
// With a mix (a band) the mix is laid again over the new tone as it was.
TEST(StreamToneOutput, ToneAfterSilenceIsWrittenOverWhatTheDeviceHolds) {
  for (const bool with_mix : {false, true}) {
    SampleMix mix, ideal_mix;
    HeldDevice d(false, with_mix ? &mix : nullptr);
    std::string error;
    ASSERT_TRUE(d.start(error));
    wait_for_size(d, 4800);
    d.sound(tone(800, 1));
    wait_for_size(d, 14400);
    const std::vector<float> got = d.written();
    const int64_t at = d.rewritten_at_;
    ASSERT_GT(at, 0) << "nothing was written again";

    ToneRenderer ideal(with_mix ? &ideal_mix : nullptr);
    std::vector<float> want(got.size());
    ideal.render(want.data(), static_cast<size_t>(at));
    EXPECT_EQ(ideal.submit(tone(800, 1)), at + ToneRenderer::kEdgeSamples / 2);
    ideal.render(want.data() + at, want.size() - static_cast<size_t>(at));
    EXPECT_EQ(got, want) << (with_mix ? "with a mix" : "");
  }
}

// A device that puts a tone after silence where it reads next, not where
// it was guessed to go, has the tone timed by its next report: a key line
// anchored on the guess would go out off the sound by the guess's error.
TEST(StreamToneOutput, ToneWhereTheDeviceReadsIsTimedByItsNextReport) {
  HeldDevice d;
  d.place_where_read();
  std::string error;
  ASSERT_TRUE(d.start(error));
  wait_for_size(d, 4800);
  d.sound(tone(800, 1));
  wait_for_size(d, 9600);
  const int64_t at = d.rewritten_at_;
  ASSERT_GT(at, 0) << "nothing was written again";
  EXPECT_EQ(d.last_start_output_ns(), 0) << "timed before the device said where it put it";
  constexpr int64_t kLeaves = 5'000'000'000;
  d.report(at, kLeaves);
  ToneRenderer ideal;
  ideal.render(std::vector<float>(static_cast<size_t>(at)).data(), static_cast<size_t>(at));
  ideal.submit(tone(800, 1));
  EXPECT_EQ(d.last_start_output_ns(), kLeaves + (ideal.latest_onset() - at) * 1'000'000 / 48);
}

// A cut drops what the device holds beyond where the listener is: the tone
// falls there within a millisecond, without a step, and nothing follows.
TEST(StreamToneOutput, CutIsWrittenOverWhatTheDeviceHolds) {
  HeldDevice d;
  std::string error;
  ASSERT_TRUE(d.start(error));
  wait_for_size(d, 4800);
  d.sound(tone(700, 18));  // a second: the cut comes while it sounds
  wait_for_size(d, 10000);
  d.sound(tone(700, 0));
  wait_for_size(d, 60000);
  const std::vector<float> got = d.written();
  const int64_t cut_at = d.rewritten_at_;
  int64_t last = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != 0.0f) last = static_cast<int64_t>(i);
  EXPECT_GE(last, cut_at);
  EXPECT_LT(last, cut_at + ToneRenderer::kCutFallSamples);
  const float sine = static_cast<float>(2 * std::numbers::pi * 700 * 0.5 / 48000);
  EXPECT_LT(largest_step(got), sine + 0.5f * 3.1416f / 96) << "a click at the cut";
}

// Interactive sound keeps its stream through the pauses of typing, but a
// stream that has sounded nothing since it started stops after the usual
// 1.5 s of silence: a screen that waits for typing costs nothing until then.
TEST(StreamToneOutput, InteractiveKeepsItsStreamOnlyAfterSomethingSounded) {
  {
    HeldDevice d;
    std::string error;
    ASSERT_TRUE(d.start(error));
    d.use_profile(SoundProfile::interactive);
    wait_for_size(d, 48000 * 2);
    EXPECT_TRUE(d.stopped_) << "nothing sounded, and it ran on";
  }
  {
    HeldDevice d;
    std::string error;
    ASSERT_TRUE(d.start(error));
    d.use_profile(SoundProfile::interactive);
    d.sound(tone(800, 1));
    wait_for_size(d, 48000 * 2);
    EXPECT_FALSE(d.stopped_) << "it stopped inside a typing pause";
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// With large buffers the program follows the listener, not the renderer
// far ahead: each request (or a character's run of them) is made a lead
// before the listener reaches it, never earlier, and written over what the
// device holds at its place in the schedule, so that what plays is the
// schedule to the sample; drain() returns once the listener has heard the
// end.
TEST(StreamToneOutput, FollowingTheListenerEveryRequestFallsInItsPlace) {
  const std::vector<ToneRequest> requests = {tone(800, 1),
                                             ToneRequest{800, 1, true},
                                             tone(800, 3),
                                             ToneRequest{800, 3, true},
                                             tone(700, 1),
                                             tone(900, 2),
                                             ToneRequest{800, 0.05f, true},
                                             tone(800, 1),
                                             ToneRequest{800, 7, true},
                                             tone(600, 1)};
  HeldDevice d(true);
  std::string error;
  ASSERT_TRUE(d.start(error));
  wait_for_size(d, 9600);  // the device holds silence far ahead
  ToneRenderer ideal;
  // A character handed over at once returns as its last request would.
  const std::vector<ToneRequest> letter = {tone(800, 1), ToneRequest{800, 1, true}, tone(800, 3),
                                           ToneRequest{800, 3, true}};
  int64_t last = 0;
  for (const auto& q : letter) last = ideal.submit(q);
  d.sound_each(letter);
  EXPECT_GE(d.listener(), last - HeldDevice::kFollowingLead - 48)
      << "the program ran ahead of the listener";
  for (const auto& q : requests) {
    const int64_t start = ideal.submit(q);
    d.sound(q);
    EXPECT_GE(d.listener(), start - HeldDevice::kFollowingLead - 48)
        << "the program ran ahead of the listener";
  }
  d.drain();
  EXPECT_GE(d.listener(), ideal.end()) << "drained before the end was heard";
  const std::vector<float> got = d.written();
  int64_t first = 0;
  while (first < static_cast<int64_t>(got.size()) && got[static_cast<size_t>(first)] == 0.0f)
    ++first;
  std::vector<float> want(static_cast<size_t>(ideal.end()));
  ideal.render(want.data(), want.size());
  int64_t want_first = 0;
  while (want[static_cast<size_t>(want_first)] == 0.0f) ++want_first;
  const int64_t shift = first - want_first;
  ASSERT_GE(shift, 0);
  ASSERT_GE(static_cast<int64_t>(got.size()), ideal.end() + shift);
  for (int64_t i = want_first; i < ideal.end(); ++i)
    ASSERT_NEAR(got[static_cast<size_t>(i + shift)], want[static_cast<size_t>(i)], 1e-5f)
        << "sample " << i;
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Following the listener with a mix, each request is written over what the
// device holds with the mix laid again over it: what plays is the schedule
// under the mix, to the sample.
TEST(StreamToneOutput, FollowingTheListenerAMixIsLaidAgainOverEachRequest) {
  const std::vector<ToneRequest> letter = {tone(800, 1), ToneRequest{800, 1, true}, tone(800, 3),
                                           ToneRequest{800, 3, true}};
  const std::vector<ToneRequest> then = {tone(700, 1), ToneRequest{800, 2, true}, tone(900, 2),
                                         ToneRequest{800, 7, true}, tone(600, 1)};
  SampleMix mix, ideal_mix;
  HeldDevice d(true, &mix);
  std::string error;
  ASSERT_TRUE(d.start(error));
  wait_for_size(d, 9600);
  d.sound_each(letter);
  for (const auto& q : then) d.sound(q);
  d.drain();
  const std::vector<float> got = d.written();
  const int64_t at = d.first_rewritten_at_;
  ASSERT_GT(at, 0) << "nothing was written again";

  ToneRenderer ideal(&ideal_mix);
  std::vector<float> want(got.size());
  ideal.render(want.data(), static_cast<size_t>(at));
  for (const auto& q : letter) ideal.submit(q);
  for (const auto& q : then) ideal.submit(q);
  ASSERT_LE(ideal.end(), static_cast<int64_t>(got.size()));
  ideal.render(want.data() + at, want.size() - static_cast<size_t>(at));
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6f) << "sample " << i;
}

}  // namespace
}  // namespace kv
