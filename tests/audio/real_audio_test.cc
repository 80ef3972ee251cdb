// The real tone output on a real audio path: PortAudio -> ALSA default ->
// the PulseAudio plugin -> a private PulseAudio server with a null sink,
// whose monitor is recorded and compared with what was requested.
//
// Each test starts its own server on its own socket and runtime directory;
// every process it starts dies with the test process, however that ends.
#include "audio/real_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/fallback_tone_output.h"
#include "audio/tone_renderer.h"
#include "audio/tone_schedule.h"
#include "platform/ticks.h"
#include "pulse_server.h"

// The ALSA plugins PortAudio loads keep allocations that become unreachable
// when Pa_Terminate unloads them: leak reports under the sanitizers would be
// theirs, with no frames of ours to tell them apart. Our code's leaks are
// checked by the unit tests.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr float kLsb = 1.0f / 32768;

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// First sample from `from` on whose magnitude exceeds `level`, or -1.
int64_t onset(const std::vector<float>& s, int64_t from, float level = 0.01f) {
  for (auto i = static_cast<size_t>(from); i < s.size(); ++i)
    if (std::fabs(s[i]) > level) return static_cast<int64_t>(i);
  return -1;
}

// Last sample above `level` of the burst of sound that begins at `from`:
// the burst ends where 96 samples in a row stay below it (a sine of audible
// pitch crosses zero far faster).
int64_t burst_end(const std::vector<float>& s, int64_t from, float level) {
  int64_t last = from, quiet = 0;
  for (auto i = static_cast<size_t>(from); i < s.size() && quiet < 96; ++i) {
    if (std::fabs(s[i]) > level) {
      last = static_cast<int64_t>(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return last;
}

// The offset that lays `ideal` (from ideal_at) best on `got` near got_at.
int64_t align(const std::vector<float>& got, int64_t got_at, const std::vector<float>& ideal,
              int64_t ideal_at) {
  int64_t best = 0;
  double best_err = 1e30;
  for (int64_t d = -64; d <= 64; ++d) {
    double err = 0;
    for (int64_t i = -300; i < 3000; ++i) {
      const int64_t g = got_at + d + i, k = ideal_at + i;
      if (g < 0 || k < 0 || g >= static_cast<int64_t>(got.size()) ||
          k >= static_cast<int64_t>(ideal.size()))
        continue;
      err += std::fabs(got[static_cast<size_t>(g)] - ideal[static_cast<size_t>(k)]);
    }
    if (err < best_err) best_err = err, best = d;
  }
  return got_at + best - ideal_at;
}

struct Mismatch {
  int64_t at = -1;
  float worst = 0;
};

// Compares ideal[from, to) with got shifted by `offset`.
Mismatch compare(const std::vector<float>& got, int64_t offset, const std::vector<float>& ideal,
                 int64_t from, int64_t to) {
  Mismatch m;
  for (int64_t k = from; k < to; ++k) {
    const int64_t g = k + offset;
    const float have =
        g >= 0 && g < static_cast<int64_t>(got.size()) ? got[static_cast<size_t>(g)] : 99.0f;
    const float err = std::fabs(have - ideal[static_cast<size_t>(k)]);
    if (err > m.worst) m.worst = err, m.at = k;
  }
  return m;
}

int64_t samples_of_ticks(float ticks) {
  return sample_at_counts(steps_to_counts(tick_steps(ticks)));
}

ToneRequest tone(int hz, float ticks) {
  return ToneRequest{hz, ticks, false};
}
ToneRequest gap(float ticks) {
  return ToneRequest{800, ticks, true};
}

struct Output {
  const char* kv_sound;
  SoundProfile profile;
};

// Each test runs on both outputs: the sound server through libpulse, and
// PortAudio through ALSA's PulseAudio plugin; in each profile.
class RealAudio : public ::testing::TestWithParam<Output> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ready()) << "pulseaudio did not start:\n" << server_.log();
  }
  std::unique_ptr<RealToneOutput> open(std::string& notice) {
    auto out = open_tone_output(GetParam().kv_sound, notice);
    out->use_profile(GetParam().profile);
    return out;
  }
  bool interactive() const { return GetParam().profile == SoundProfile::interactive; }
  PulseServer server_;
};

// What the device plays is what was asked for, sample for sample: tones and
// gaps back to back at every speed's lengths, edges shaped, gaps silent;
// after release and reacquire the first tone is whole.
TEST_P(RealAudio, RecordingMatchesTheRequestsToTheSample) {
  const float dot20 = 20.95f / 20, dot40 = 20.95f / 40, dot99 = 20.95f / 99;
  const std::vector<ToneRequest> first = {tone(800, dot20),
                                          gap(dot20),
                                          tone(800, 3 * dot20),
                                          gap(3 * dot20),
                                          tone(600, dot40),
                                          gap(dot40),
                                          tone(600, dot40),
                                          gap(dot40 * 5),
                                          tone(1000, dot99),
                                          gap(dot99),
                                          tone(1000, dot99),
                                          gap(dot99),
                                          tone(1000, 3 * dot99),
                                          gap(3 * dot99),
                                          tone(700, 1.5f),
                                          tone(900, 0.5f),
                                          gap(0.7f),
                                          tone(800, 0.01f),
                                          tone(800, dot20),
                                          gap(dot20)};
  const std::vector<ToneRequest> second = {tone(750, 1), gap(0.5f)};

  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  for (const auto& r : first) out->sound(r);
  out->drain();
  out->release();
  std::this_thread::sleep_for(300ms);
  out->reacquire();
  for (const auto& r : second) out->sound(r);
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();
  ASSERT_GT(got.size(), 48000u);

  // The ideal: the same requests rendered offline; the second part starts a
  // new run, as after any pause.
  ToneRenderer renderer;
  for (const auto& r : first) renderer.submit(r);
  std::vector<float> ideal(static_cast<size_t>(renderer.end() + 4800));
  renderer.render(ideal.data(), ideal.size());
  const int64_t second_at = renderer.position();
  for (const auto& r : second) renderer.submit(r);
  ideal.resize(static_cast<size_t>(renderer.end() + 4800));
  renderer.render(ideal.data() + second_at, ideal.size() - static_cast<size_t>(second_at));

  const int64_t got_first = onset(got, 0), ideal_first = onset(ideal, 0);
  ASSERT_GE(got_first, 0) << "nothing was recorded";
  const int64_t offset = align(got, got_first, ideal, ideal_first);
  const Mismatch a = compare(got, offset, ideal, 0, second_at);
  EXPECT_LE(a.worst, 3 * kLsb) << "first part differs at ideal sample " << a.at << " by "
                               << a.worst / kLsb << " LSB";

  const int64_t got_second = onset(got, second_at + offset), ideal_second = onset(ideal, second_at);
  ASSERT_GE(got_second, 0) << "the tone after reacquire was lost";
  const int64_t offset2 = align(got, got_second, ideal, ideal_second);
  const Mismatch b = compare(got, offset2, ideal, second_at, static_cast<int64_t>(ideal.size()));
  EXPECT_LE(b.worst, 3 * kLsb) << "second part differs at ideal sample " << b.at << " by "
                               << b.worst / kLsb << " LSB";
}

// A cut ends the sounding tone within a millisecond, without a click; what
// follows starts a new run.
TEST_P(RealAudio, CutEndsTheToneQuicklyAndCleanly) {
  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  out->sound(tone(700, 3));  // 170 ms
  int64_t heard_ns = 0;
  for (int i = 0; i < 500 && !heard_ns; ++i, std::this_thread::sleep_for(1ms))
    heard_ns = out->last_start_output_ns();
  // 60 ms into the tone as heard (the output renders ahead of that).
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::nanoseconds(heard_ns + 60'000'000)));
  out->sound(tone(700, 0));
  out->sound(gap(1));
  out->sound(tone(900, 1));
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();

  const int64_t start = onset(got, 0);
  ASSERT_GE(start, 0);
  const int64_t full = sample_at_counts(3 * 33 * 2048);
  const int64_t end = burst_end(got, start, 2 * kLsb);
  EXPECT_GT(end - start, 48000 * 30 / 1000);   // it sounded for a while
  EXPECT_LT(end - start, full - 48000 / 100);  // and was cut well short
  float steepest = 0;
  for (int64_t i = start; i < end + 200; ++i)
    steepest = std::max(steepest,
                        std::fabs(got[static_cast<size_t>(i + 1)] - got[static_cast<size_t>(i)]));
  const float sine = static_cast<float>(2 * std::numbers::pi * 700 * 0.5 / 48000);
  EXPECT_LT(steepest, sine + 0.5f * 3.1416f / 96 + 3 * kLsb) << "a click at the cut";
  // Silence after the fall, for the gap, then the next tone whole.
  const int64_t next = onset(got, end + 1, 2 * kLsb);
  ASSERT_GE(next, 0);
  EXPECT_GE(next - end, sample_at_counts(33 * 2048) - 2 * ToneRenderer::kEdgeSamples);
  const int64_t next_end = burst_end(got, next, 2 * kLsb);
  EXPECT_NEAR(static_cast<double>(next_end - next),
              static_cast<double>(sample_at_counts(33 * 2048) + ToneRenderer::kEdgeSamples),
              2.0 * ToneRenderer::kEdgeSamples * 0.2);
}

// Runs of requests rendered offline one after another, each a new run, with
// the phase going on as on the device; each compared with the recording.
class IdealRuns {
 public:
  // Checks the part of `got` from `from` on against `requests`, sample for
  // sample; returns where that part ends in `got`.
  int64_t expect_next(const std::vector<float>& got, int64_t from,
                      const std::vector<ToneRequest>& requests, const std::string& label) {
    const int64_t begin = renderer_.position();
    for (const auto& r : requests) renderer_.submit(r);
    const int64_t end = renderer_.end();
    ideal_.resize(static_cast<size_t>(end + 2400));
    renderer_.render(ideal_.data() + begin, ideal_.size() - static_cast<size_t>(begin));
    const int64_t got_at = onset(got, from), ideal_at = onset(ideal_, begin);
    EXPECT_GE(got_at, 0) << label << ": nothing was recorded";
    if (got_at < 0) return from;
    const int64_t offset = align(got, got_at, ideal_, ideal_at);
    // A tone after silence is written over what the server holds from 2 ms
    // after the sample it plays; a server later than that has played the
    // old silence over the first samples of the rise. A quarter of a
    // millisecond of it may be missing (its level there is below -40 dB):
    // silence or the ideal, nothing else.
    constexpr int64_t kMayMiss = 12;
    for (int64_t k = begin; k < begin + kMayMiss; ++k) {
      const size_t g = static_cast<size_t>(k + offset), i = static_cast<size_t>(k);
      if (g >= got.size() || i >= ideal_.size()) break;
      EXPECT_LE(std::fabs(got[g] - ideal_[i]), std::fabs(ideal_[i]) + 3 * kLsb)
          << label << ": " << k - begin << " samples into the run";
    }
    const Mismatch m =
        compare(got, offset, ideal_, begin + kMayMiss, static_cast<int64_t>(ideal_.size()));
    EXPECT_LE(m.worst, 3 * kLsb) << label << ": differs " << m.at - begin
                                 << " samples into the run by " << m.worst / kLsb << " LSB";
    return offset + end;
  }

 private:
  ToneRenderer renderer_;
  std::vector<float> ideal_;
};

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Tones asked for after a silence while the stream runs (through libpulse
// they are written over the silence the server still holds) come out whole
// and exact, each a new run: no seam where the new samples meet the old.
TEST_P(RealAudio, TonesAfterSilenceComeOutWholeAndExact) {
  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  const std::vector<std::vector<ToneRequest>> parts = {
      {tone(800, 1), gap(1)},
      {tone(700, 0.5f), gap(0.5f), tone(700, 1), gap(1)},
      {tone(900, 1), gap(0.5f)},
      {tone(600, 2)},
  };
  for (const auto& part : parts) {
    std::this_thread::sleep_for(300ms);  // well inside the idle stop
    for (const auto& r : part) out->sound(r);
  }
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();
  IdealRuns runs;
  int64_t at = 0;
  for (size_t i = 0; i < parts.size(); ++i)
    at = runs.expect_next(got, at, parts[i], "part " + std::to_string(i));
}

// After a while of silence the output stops its stream and starts it again
// for the next tone: silent requests meanwhile take their real time, a tone
// asked during such silence comes when it should, and every first tone after
// a stop is whole and exact, also after release and reacquire.
TEST_P(RealAudio, OutputIdleForAWhileStartsAgainWithEveryToneWhole) {
  const double tick_ms = 33 * 2048 * 1000.0 / 1193182;
  const double lead_ms = 512 * 1000.0 / 48000;
  const std::vector<ToneRequest> before = {tone(800, 1), gap(0.5f), tone(800, 0.5f)};
  // Two gaps asked while stopped, then tones: one run.
  const std::vector<ToneRequest> behind_silence = {gap(10), gap(5), tone(600, 2), gap(1),
                                                   tone(900, 1)};
  const std::vector<ToneRequest> from_nothing = {tone(700, 0.2f), gap(0.2f), tone(700, 0.6f)};
  const std::vector<ToneRequest> after_reacquire = {tone(750, 1)};

  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  for (const auto& r : before) out->sound(r);
  out->drain();
  std::this_thread::sleep_for(2500ms);  // stops

  const auto t0 = std::chrono::steady_clock::now();
  out->sound(behind_silence[0]);
  EXPECT_LT(ms_since(t0), 15);
  out->sound(behind_silence[1]);
  // (Scheduled: a larger lead, and the first tone after a stop later.)
  if (interactive()) {
    EXPECT_NEAR(ms_since(t0), 10 * tick_ms - lead_ms, 8) << "the silence was not paced";
  }
  out->sound(behind_silence[2]);
  // Back on the device, which fills its buffer first: early by that at most.
  if (interactive()) {
    EXPECT_NEAR(ms_since(t0), 15 * tick_ms - lead_ms - 8, 16);
  }
  int64_t out_ns = 0;
  for (int i = 0; i < 100 && !out_ns; ++i, std::this_thread::sleep_for(1ms))
    out_ns = out->last_start_output_ns();
  const double out_ms =
      static_cast<double>(
          out_ns -
          std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) /
      1e6;
  if (interactive()) {
    EXPECT_NEAR(out_ms, 15 * tick_ms + 10, 15) << "the tone behind the silence came off time";
  }
  for (size_t i = 3; i < behind_silence.size(); ++i) out->sound(behind_silence[i]);
  out->drain();
  std::this_thread::sleep_for(2500ms);

  for (const auto& r : from_nothing) out->sound(r);
  out->drain();
  std::this_thread::sleep_for(2000ms);
  out->release();
  std::this_thread::sleep_for(200ms);
  out->reacquire();
  std::this_thread::sleep_for(2000ms);
  for (const auto& r : after_reacquire) out->sound(r);
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();

  IdealRuns ideal;
  int64_t at = ideal.expect_next(got, 0, before, "before the stop");
  at = ideal.expect_next(got, at, behind_silence, "asked during silence");
  at = ideal.expect_next(got, at, from_nothing, "first after a stop");
  at = ideal.expect_next(got, at, after_reacquire, "after reacquire");
  EXPECT_LT(onset(got, at, 2 * kLsb), 0) << "sound after the end";
}

// The sound server vanishing mid-play leaves the program running: requests
// go on in real time, silently, and the user is told once.
TEST_P(RealAudio, DeviceLostWhilePlayingFallsBackToSilenceAndTellsOnce) {
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  std::vector<std::string> told;
  out->set_notice([&](std::string_view text) { told.emplace_back(text); });
  for (int i = 0; i < 4; ++i) out->sound(tone(800, 0.5f));
  server_.kill_server();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) out->sound(i % 2 ? gap(0.2f) : tone(800, 0.2f));
  out->drain();
  out->release();
  out->reacquire();  // the server is gone: stays silent, no second notice
  out->sound(tone(800, 0.2f));
  out->drain();
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, 20s);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("Sin sonido"), std::string::npos) << told[0];
}

// Bursts of sound in a recording: where each starts, its length, its pitch.
struct Burst {
  int64_t start, length;
  double hz;
};
std::vector<Burst> bursts(const std::vector<float>& s) {
  std::vector<Burst> found;
  for (int64_t at = onset(s, 0, 2 * kLsb); at >= 0; at = onset(s, at, 2 * kLsb)) {
    const int64_t end = burst_end(s, at, 2 * kLsb);
    int crossings = 0;
    for (int64_t i = at; i < end; ++i)
      crossings += (s[static_cast<size_t>(i)] < 0) != (s[static_cast<size_t>(i + 1)] < 0);
    found.push_back({at, end + 1 - at, crossings / 2.0 * 48000.0 / static_cast<double>(end - at)});
    at = end + 1;
  }
  return found;
}

// The sound server killed in the middle of a drill and started again: the
// drill goes on silently, the user is told, and once the new server answers
// the drill's tones sound on it again, whole and evenly spaced, with a
// notice.
TEST_P(RealAudio, SoundComesBackAfterTheServerRestarts) {
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  std::vector<std::string> told;
  out->set_notice([&](std::string_view text) { told.emplace_back(text); });
  const float dot = 0.5f;  // about 28 ms: 1318 samples
  auto drill_for = [&](std::chrono::milliseconds how_long) {
    const auto end = std::chrono::steady_clock::now() + how_long;
    while (std::chrono::steady_clock::now() < end) {
      out->sound(tone(800, dot));
      out->sound(gap(dot));
    }
  };
  // The server's processes die with the thread that starts them: the drill
  // runs on a thread of its own, the server is handled from this one.
  std::thread drill([&] { drill_for(8000ms); });
  std::this_thread::sleep_for(1000ms);
  server_.kill_server();
  std::this_thread::sleep_for(1000ms);
  const bool back = server_.restart_server();
  if (back) server_.start_recording();
  drill.join();
  ASSERT_TRUE(back) << "pulseaudio did not start again:\n" << server_.log();
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();

  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("Sin sonido"), std::string::npos) << told[0];
  EXPECT_EQ(told[1], FallbackToneOutput::kBackNotice);
  const auto found = bursts(got);
  ASSERT_GE(found.size(), 20u) << "the drill's tones did not come back";
  // Each sounds a dot, and its edges half an edge either side of it.
  const int64_t length = samples_of_ticks(dot) + ToneRenderer::kEdgeSamples;
  const double exact_length =
      static_cast<double>(steps_to_counts(tick_steps(dot))) * 48000 / kTimerHz;
  auto whole = [&](const Burst& b) {
    return std::fabs(b.hz - 800) <= 15 && std::abs(b.length - length) <= 8;
  };
  // The first tones back are whole and evenly spaced from the first: no
  // click, nothing cut, no gap or drift where the device came back (onsets
  // found by level move a few samples with the sine's phase).
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(whole(found[i])) << "burst " << i << ": " << found[i].hz << " Hz, "
                                 << found[i].length << " samples";
    EXPECT_NEAR(static_cast<double>(found[i].start - found[0].start),
                static_cast<double>(i) * 2 * exact_length, 4)
        << "burst " << i;
  }
  // A server just started can drop a buffer under load; the tones go on.
  const auto whole_count = std::count_if(found.begin(), found.end(), whole);
  EXPECT_GE(static_cast<double>(whole_count), 0.9 * static_cast<double>(found.size()));
}

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A key's sidetone keyed from a thread of its own, after the output has
// idled long enough to stop and then turned interactive: each element sounds with
// its keyed length and spacing, the first within a few buffers of its key,
// and the onset the output reports is when it left.
TEST_P(RealAudio, LiveToneSoundsAtOnceWithTheKeyedLengths) {
  if (!interactive()) GTEST_SKIP() << "a key's sidetone plays in the interactive profile";
  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  out->use_profile(SoundProfile::scheduled);
  out->sound(tone(500, 1));
  out->drain();
  std::this_thread::sleep_for(2500ms);  // stopped for silence
  LiveTone* live = out->live_tone();
  ASSERT_NE(live, nullptr);
  out->use_profile(SoundProfile::interactive);
  // Down and up times, ms from the first key-down: irregular, as a hand keys.
  const std::vector<std::pair<int, int>> elements = {{0, 130}, {175, 213}, {262, 291}, {377, 520}};
  std::vector<int64_t> onset_lag_ns, keyed_ns;
  std::thread keyer([&] {
    const int64_t t0 = steady_ns() + 20'000'000;
    for (const auto& [down, up] : elements) {
      std::this_thread::sleep_until(
          std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t0 + down * 1'000'000)));
      const int64_t at = steady_ns();
      keyed_ns.push_back(at);
      live->key(true, 750, at);
      std::this_thread::sleep_until(
          std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t0 + up * 1'000'000)));
      onset_lag_ns.push_back(live->last_onset_ns() - at);
      keyed_ns.push_back(steady_ns());
      live->key(false, 750, keyed_ns.back());
    }
  });
  keyer.join();
  std::this_thread::sleep_for(300ms);
  out.reset();
  const auto got = server_.stop_recording();

  const auto found = bursts(got);
  ASSERT_EQ(found.size(), elements.size() + 1);  // the drill's tone first
  const int64_t first = found[1].start;
  for (size_t i = 0; i < elements.size(); ++i) {
    const Burst& b = found[i + 1];
    // As keyed, which a loaded machine may do a little off the plan.
    const double down = static_cast<double>(keyed_ns[2 * i] - keyed_ns[0]) / 1e6;
    const double up = static_cast<double>(keyed_ns[2 * i + 1] - keyed_ns[0]) / 1e6;
    EXPECT_NEAR(b.hz, 750, 15) << "element " << i;
    // Level-found ends move a few samples with the phase; a late buffer
    // under load may move an edge by one request.
    EXPECT_NEAR(static_cast<double>(b.length), (up - down) * 48.0 + ToneRenderer::kEdgeSamples,
                48.0)
        << "element " << i;
    EXPECT_NEAR(static_cast<double>(b.start - first), down * 48.0, 48.0) << "element " << i;
    EXPECT_GT(onset_lag_ns[i], 0) << "element " << i;
    EXPECT_LT(onset_lag_ns[i], 60'000'000) << "element " << i;
  }
}

// After a pause in keying long enough that the output stops its stream
// (10 s), the key's reader wakes it as it reads the next key-down: that
// run's elements sound whole, with their keyed lengths and spacing, the
// first within a restart of its key.
TEST_P(RealAudio, LiveToneAfterALongPauseWakesTheStream) {
  if (!interactive()) GTEST_SKIP() << "a key's sidetone plays in the interactive profile";
  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  LiveTone* live = out->live_tone();
  ASSERT_NE(live, nullptr);
  auto element = [&](int64_t down_ns, int64_t up_ns, std::vector<int64_t>& keyed) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(down_ns)));
    keyed.push_back(steady_ns());
    live->key(true, 750, keyed.back());
    live->wake_output();  // as the reader does, on the program's thread
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(up_ns)));
    keyed.push_back(steady_ns());
    live->key(false, 750, keyed.back());
  };
  std::vector<int64_t> before, after;
  element(steady_ns() + 100'000'000, steady_ns() + 160'000'000, before);
  std::this_thread::sleep_for(11500ms);  // the stream stops for silence (10 s)
  const int64_t t0 = steady_ns() + 10'000'000;
  const std::vector<std::pair<int, int>> run = {{0, 60}, {120, 300}, {360, 420}};
  for (const auto& [down, up] : run) element(t0 + down * 1'000'000, t0 + up * 1'000'000, after);
  const int64_t onset_lag_ns = live->last_onset_ns() - after[4];
  std::this_thread::sleep_for(300ms);
  out.reset();
  const auto got = server_.stop_recording();

  const auto found = bursts(got);
  ASSERT_EQ(found.size(), run.size() + 1);
  const int64_t first = found[1].start;
  for (size_t i = 0; i < run.size(); ++i) {
    const Burst& b = found[i + 1];
    const double down = static_cast<double>(after[2 * i] - after[0]) / 1e6;
    const double up = static_cast<double>(after[2 * i + 1] - after[0]) / 1e6;
    EXPECT_NEAR(static_cast<double>(b.length), (up - down) * 48.0 + ToneRenderer::kEdgeSamples,
                48.0)
        << "element " << i;
    EXPECT_NEAR(static_cast<double>(b.start - first), down * 48.0, 48.0) << "element " << i;
  }
  EXPECT_GT(onset_lag_ns, 0);
  EXPECT_LT(onset_lag_ns, 60'000'000);
}

// Characters typed at irregular moments, several of them just as the idle
// stream stops, others while it is stopped or still playing: every one
// sounds, whole, and the output is never taken for lost.
TEST_P(RealAudio, EveryTypedCharacterSoundsThroughIdleStops) {
  server_.start_recording();
  std::string notice;
  auto out = open(notice);
  ASSERT_TRUE(notice.empty()) << notice;
  std::vector<std::string> told;
  out->set_notice([&](std::string_view text) { told.emplace_back(text); });
  // Pauses before each character, ms: around the idle stop (1.5 s of
  // silence after the character's end) and well away from it.
  const std::vector<int> pauses = {600,  1500, 1510, 1530, 1470, 2900, 1550, 500,
                                   1505, 1600, 3000, 1490, 1520, 700,  1540};
  for (int pause : pauses) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    const auto t0 = std::chrono::steady_clock::now();
    out->sound(tone(800, 1));
    out->sound(gap(1));
    // The gap waits for its turn: the tone (56 ms) all but over.
    // (A device that fills its buffer in a burst when it starts lets it go
    // a little sooner by the clock.)
    if (interactive()) {
      EXPECT_GT(ms_since(t0), 15) << "after a pause of " << pause << " ms";
    }
  }
  out->drain();
  out.reset();
  const auto got = server_.stop_recording();
  EXPECT_TRUE(told.empty()) << told.front();
  const auto found = bursts(got);
  EXPECT_EQ(found.size(), pauses.size());
  const int64_t length = samples_of_ticks(1) + ToneRenderer::kEdgeSamples;
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_NEAR(static_cast<double>(found[i].length), static_cast<double>(length), 8)
        << "character " << i << " at " << found[i].start << " of " << got.size();
}

// Opening and closing the device prints nothing on stderr (the terminal).
TEST_P(RealAudio, SoundLibrariesKeepQuietOnStderr) {
  const fs::path capture = fs::temp_directory_path() / ("kv_stderr_" + std::to_string(::getpid()));
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 2);
  ::close(fd);
  {
    std::string notice;
    auto out = open(notice);
    out->sound(tone(800, 0.2f));
    out->drain();
    out->release();
    out->reacquire();
    std::string missing_notice;
    auto missing = open_tone_output("no such sound card", missing_notice);
    EXPECT_FALSE(missing_notice.empty());
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(read_text(capture), "");
  fs::remove(capture);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RealAudio,
                         ::testing::Values(Output{"pulse", SoundProfile::interactive},
                                           Output{"portaudio", SoundProfile::interactive},
                                           Output{"pulse", SoundProfile::scheduled},
                                           Output{"portaudio", SoundProfile::scheduled}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.kv_sound) +
                                  (param_info.param.profile == SoundProfile::interactive
                                       ? "_interactive"
                                       : "_scheduled");
                         });

// Samples of a WAV file as our writer makes it (mono 16 bit), checking that
// its header's sizes agree with the file.
std::vector<float> read_wav(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
  std::vector<float> samples;
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return samples;
  auto le32 = [&](size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  EXPECT_EQ(le32(4), b.size() - 8);
  EXPECT_EQ(le32(40), b.size() - 44);
  for (size_t i = 44; i + 1 < b.size(); i += 2)
    samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8) / 32768.0f);
  return samples;
}

// With wav:PATH the first program starts the recording over, a child program
// appends to it while the parent has let go, and the parent carries on after
// the child: the file holds the session in order, valid throughout.
TEST(RealWav, SessionOfParentAndChildInOneFile) {
  const fs::path dir = fs::temp_directory_path() / ("kv_wav_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "session.wav";
  { std::ofstream(path) << "a recording of an earlier session, to be replaced"; }
  ::unsetenv("KV_SOUND_WAV_SESSION");
  const std::string setting = "wav:" + path.string();
  std::string notice;
  auto parent = open_tone_output(setting, notice);
  ASSERT_TRUE(notice.empty()) << notice;
  parent->sound(tone(500, 1));
  parent->drain();
  parent->release();
  {
    std::string child_notice;
    auto child = open_tone_output(setting, child_notice);  // inherits the environment
    ASSERT_TRUE(child_notice.empty()) << child_notice;
    std::this_thread::sleep_for(50ms);  // the child starts up: silence, recorded
    child->sound(tone(1000, 1));
    child->sound(gap(0.5f));
    child->sound(tone(1000, 1));
    child->drain();
    read_wav(path);  // valid while the child still has it
  }
  parent->reacquire();
  std::this_thread::sleep_for(50ms);
  parent->sound(tone(700, 1));
  parent->drain();
  parent.reset();

  const auto found = bursts(read_wav(path));
  ASSERT_EQ(found.size(), 4u);
  const double want_hz[] = {500, 1000, 1000, 700};
  // Each sounds a tick, and its edges half an edge either side of it.
  const int64_t tick = sample_at_counts(33 * 2048) + ToneRenderer::kEdgeSamples;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(found[i].hz, want_hz[i], 15) << "burst " << i;
    EXPECT_NEAR(static_cast<double>(found[i].length), static_cast<double>(tick), 8)
        << "burst " << i;
  }
  // Back to back inside the child: exactly the gap between the two tones.
  // (Onsets found by level move a sample or two with the sine's phase.)
  EXPECT_NEAR(static_cast<double>(found[2].start - found[1].start),
              static_cast<double>(sample_at_counts((33 + 16) * 2048)), 2);
  EXPECT_GT(found[1].start - found[0].start - found[0].length, 48000 * 40 / 1000);
  fs::remove_all(dir);
}

// A key's sidetone recorded with wav:PATH: each element at its keyed time
// and length, while the program waits for nothing.
TEST(RealWav, LiveToneIsRecordedAtItsKeyedTimes) {
  const fs::path dir = fs::temp_directory_path() / ("kv_wav_live_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "live.wav";
  ::unsetenv("KV_SOUND_WAV_SESSION");
  std::string notice;
  auto out = open_tone_output("wav:" + path.string(), notice);
  ASSERT_TRUE(notice.empty()) << notice;
  LiveTone* live = out->live_tone();
  ASSERT_NE(live, nullptr);
  const int64_t t0 = steady_ns();
  live->key(true, 600, t0 + 20'000'000);  // keyed ahead: placed at its time
  live->key(false, 600, t0 + 80'000'000);
  std::this_thread::sleep_for(150ms);
  const int64_t down = steady_ns();
  live->key(true, 600, down);
  std::this_thread::sleep_for(40ms);
  live->key(false, 600, down + 40'000'000);
  std::this_thread::sleep_for(50ms);
  out.reset();
  const auto found = bursts(read_wav(path));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(static_cast<double>(found[1].start - found[0].start),
              static_cast<double>(down - t0 - 20'000'000) * 48e-6, 4);
  // Found by level: the first and last few samples of the edges are quieter.
  EXPECT_NEAR(static_cast<double>(found[0].length), 60 * 48.0 + ToneRenderer::kEdgeSamples, 12);
  EXPECT_NEAR(static_cast<double>(found[1].length), 40 * 48.0 + ToneRenderer::kEdgeSamples, 12);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv
