#include "audio/live_key.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/paced_tone_output.h"
#include "audio/tone_renderer.h"
#include "audio/tone_schedule.h"

namespace kv {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kEdge = ToneRenderer::kEdgeSamples;
constexpr int64_t kT0 = 9'000 * kMs;  // any start

int64_t samples_of_ns(int64_t ns) {
  return ns * kSampleHz / 1'000'000'000;
}

// Where bursts of sound begin: the first sample above `level` after 96
// quiet ones.
std::vector<int64_t> bursts(const std::vector<float>& s, float level = 1e-4f) {
  std::vector<int64_t> found;
  int64_t quiet = 1000;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > level) {
      if (quiet >= 96) found.push_back(static_cast<int64_t>(i));
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return found;
}

// How long the burst from `from` stays at half amplitude or more: its keyed
// length. The gain of a tone of `hz` (a whole number of samples a cycle,
// divisible by 4) from two samples a quarter cycle apart, laid between them.
int64_t half_length(const std::vector<float>& s, int64_t from, int hz) {
  const int64_t q = kSampleHz / hz / 4;
  int64_t first = -1, last = -1;
  for (int64_t i = from; i + q < static_cast<int64_t>(s.size()); ++i) {
    const double g = std::hypot(s[static_cast<size_t>(i)], s[static_cast<size_t>(i + q)]) /
                     ToneRenderer::kAmplitude;
    if (g >= 0.5) {
      if (first < 0) first = i;
      last = i;
    } else if (first >= 0 && i - last > 96) {
      break;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// The first sample above 1e-4 comes this soon after an edge at 750 Hz and
// below.
constexpr int64_t kDetect = 24;

// Mixes `frames` samples in buffers of `buffer`, the device timeline a
// buffer's worth later than the present.
struct Device {
  LiveKey key;
  std::vector<float> out;
  int64_t now_ns = kT0;
  void play(size_t frames, size_t buffer = 240) {
    for (size_t done = 0; done < frames; done += buffer) {
      const auto first = static_cast<int64_t>(out.size());
      out.resize(out.size() + buffer, 0.0f);
      key.mix(out.data() + first, buffer,
              LiveKey::Timeline{first, now_ns + 5 * kMs, false, now_ns});
      now_ns += static_cast<int64_t>(buffer) * 1'000'000'000 / kSampleHz;
    }
  }
};

// On a device, the first key-down is heard at the next buffer whatever its
// time stamp says, and the elements after it keep their keyed lengths and
// spacing though they arrive in the middle of buffers; the onset is the
// device's time of that first sample.
TEST(LiveKey, DeviceHearsTheFirstEdgeAtOnceAndKeepsTheKeyedSpacing) {
  Device d;
  d.play(480);
  const int64_t down0 = d.now_ns - 5 * kMs;  // keyed right after the buffer before
  d.key.key(true, 750, down0);
  d.play(240);
  EXPECT_EQ(d.key.last_onset_ns(), kT0 + 10 * kMs + 5 * kMs);
  d.key.key(false, 0, down0 + 60 * kMs);  // a dash at 20 WPM
  d.key.key(true, 750, down0 + 120 * kMs);
  d.key.key(false, 0, down0 + 140 * kMs);  // a dit of 20 ms
  d.play(48000 / 2);
  const auto found = bursts(d.out);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_GE(found[0], 480);
  EXPECT_LT(found[0], 480 + kDetect);
  EXPECT_EQ(found[1] - found[0], samples_of_ns(120 * kMs));
  EXPECT_NEAR(static_cast<double>(half_length(d.out, found[0], 750)),
              static_cast<double>(samples_of_ns(60 * kMs)), 2);
  EXPECT_NEAR(static_cast<double>(half_length(d.out, found[1], 750)),
              static_cast<double>(samples_of_ns(20 * kMs)), 2);
  EXPECT_EQ(d.key.last_onset_ns(), kT0 + 10 * kMs + 5 * kMs + 120 * kMs);
  EXPECT_FALSE(d.key.sounding());
}

// A pause of half a second or more ends the run: the next element is heard
// at once, however late the device's lag had grown; within a run an edge
// the device is too late for sounds at once, and the next keeps its spacing
// from it.
TEST(LiveKey, RunsStartAfterAPauseAndLateEdgesSoundAtOnce) {
  Device d;
  d.key.key(true, 600, d.now_ns);
  d.key.key(false, 0, d.now_ns + 30 * kMs);
  d.play(4800);
  const int64_t late_down = d.now_ns - 5 * kMs;  // the run's timing puts it in the past
  d.key.key(true, 600, late_down);
  d.key.key(false, 0, late_down + 30 * kMs);
  d.play(48000);
  d.key.key(true, 600, d.now_ns - 50 * kMs);  // after a pause, keyed a while ago
  d.key.key(false, 0, d.now_ns - 20 * kMs);
  const auto third = static_cast<int64_t>(d.out.size());
  d.play(4800);
  const auto found = bursts(d.out);
  ASSERT_EQ(found.size(), 3u);
  const int64_t want[] = {0, 4800, third};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(found[i], want[i]);
    EXPECT_LT(found[i], want[i] + kDetect);
    EXPECT_NEAR(static_cast<double>(half_length(d.out, found[i], 600)),
                static_cast<double>(samples_of_ns(30 * kMs)), 2)
        << i;
  }
}

// An element shorter than its edges turns the curve round where it
// stands: the tone never jumps, over a drill's tone it adds within -1..1,
// and a key that comes up ends silent.
TEST(LiveKey, ShortElementsAndMixingStayClickFreeAndInRange) {
  LiveKey key;
  std::vector<float> out(4800, 0.0f);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 600.0 *
                                                static_cast<double>(i) / kSampleHz));
  const std::vector<float> drill = out;
  key.key(true, 600, kT0 + 1 * kMs);
  key.key(false, 0, kT0 + 3 * kMs);  // 2 ms: less than an edge
  key.key(true, 600, kT0 + 4 * kMs);
  key.key(false, 0, kT0 + 50 * kMs);
  key.mix(out.data(), out.size(), LiveKey::Timeline{0, kT0, true, kT0 + 100 * kMs});
  float worst_step = 0, peak = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float live = out[i] - drill[i];
    peak = std::max(peak, std::fabs(out[i]));
    if (i > 0) worst_step = std::max(worst_step, std::fabs(live - (out[i - 1] - drill[i - 1])));
  }
  // A 600 Hz sine of 0.5 moves at most 0.04 a sample.
  EXPECT_LT(worst_step, 0.045f);
  EXPECT_LE(peak, 1.0f);
  EXPECT_FALSE(key.sounding());
  for (size_t i = samples_of_ns(50 * kMs) + kEdge; i < out.size(); ++i)
    ASSERT_EQ(out[i], drill[i]) << i;
}

// More edges than the queue holds before anything renders (a stalled
// device): the key's latest state wins, so no tone is left sounding.
TEST(LiveKey, OverflowFollowsTheLatestStateOfTheKey) {
  for (bool last_down : {false, true}) {
    LiveKey key;
    for (int i = 0; i < 1001; ++i) key.key(i % 2 == 0, 700, kT0 + i * kMs);
    if (!last_down) key.key(false, 0, kT0 + 1001 * kMs);
    std::vector<float> out(96000, 0.0f);
    key.mix(out.data(), out.size(), LiveKey::Timeline{0, kT0, true, kT0 + 1002 * kMs});
    EXPECT_EQ(key.sounding(), last_down) << last_down;
    EXPECT_EQ(std::fabs(out.back()) > 0 || std::fabs(out[out.size() - 10]) > 0, last_down);
  }
}

// Keyed from several threads at once while another renders: the tone
// follows the edges and ends when the last thread lets go.
TEST(LiveKey, ManyThreadsKeyWhileOneRenders) {
  LiveKey key;
  std::atomic<bool> done{false};
  std::thread renderer([&] {
    std::vector<float> out(48);
    int64_t first = 0;
    while (!done.load() || key.sounding()) {
      key.mix(out.data(), out.size(), LiveKey::Timeline{first, first, true, first});
      first += 48;
    }
  });
  std::vector<std::thread> keyers;
  for (int t = 0; t < 4; ++t)
    keyers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) key.key(i % 2 == 0, 700, 0);
    });
  for (auto& k : keyers) k.join();
  done = true;
  renderer.join();
  EXPECT_FALSE(key.sounding());
}

// Time moves only when the test moves it; read from the live key's thread.
class SharedClock : public PaceClock {
 public:
  int64_t now_ns() override { return now.load(); }
  void sleep_until_ns(int64_t t) override {
    if (t > now.load()) now.store(t);
  }
  std::atomic<int64_t> now{kT0};
};

class RecordingSink : public SampleSink {
 public:
  void write(const float* s, size_t n) override { samples.insert(samples.end(), s, s + n); }
  void release() override {}
  void reacquire() override {}
  std::vector<float> samples;
};

// A paced output (a WAV recording) puts each edge at the sample of its own
// time while the program sleeps through the elements; the onset reported is
// the edge's own time.
TEST(LiveKey, PacedOutputRecordsTheTonesAtTheirTrueTimes) {
  SharedClock clock;
  RecordingSink sink;
  LiveKey key;
  {
    PacedToneOutput out(clock, &sink);
    out.attach_live(&key);
    key.key(true, 1000, kT0 + 100 * kMs);
    key.key(false, 0, kT0 + 140 * kMs);
    clock.now += 200 * kMs;
    key.key(true, 1000, kT0 + 300 * kMs);
    key.key(false, 0, kT0 + 330 * kMs);
    clock.now += 250 * kMs;
    out.drain();  // waits for the live key's thread
    EXPECT_EQ(key.last_onset_ns(), kT0 + 300 * kMs);
  }
  const auto found = bursts(sink.samples);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_GE(found[0], samples_of_ns(100 * kMs));
  EXPECT_LT(found[0], samples_of_ns(100 * kMs) + kDetect);
  EXPECT_EQ(found[1] - found[0], samples_of_ns(200 * kMs));
  EXPECT_NEAR(static_cast<double>(half_length(sink.samples, found[0], 1000)),
              static_cast<double>(samples_of_ns(40 * kMs)), 2);
  EXPECT_NEAR(static_cast<double>(half_length(sink.samples, found[1], 1000)),
              static_cast<double>(samples_of_ns(30 * kMs)), 2);
}

// A device that holds 8 ms of what was rendered unplayed, and an output that
// renders the last of them again for each edge as it is keyed, from 2 ms
// after the sample being played.
struct HeldDevice {
  static constexpr int64_t kHeldNs = 8 * kMs, kMarginNs = 2 * kMs;
  LiveKey key;
  std::vector<float> out;
  int64_t now_ns = kT0;
  HeldDevice() { key.notify_edges(true); }
  void play(size_t frames) {
    for (size_t done = 0; done < frames; done += 240) {
      const auto first = static_cast<int64_t>(out.size());
      out.resize(out.size() + 240, 0.0f);
      key.mix(out.data() + first, 240, LiveKey::Timeline{first, now_ns + kHeldNs, false, now_ns});
      now_ns += 5 * kMs;
    }
  }
  // Keys an edge now; whether it was rendered again at once.
  bool edge(bool down) {
    key.key(down, 750, now_ns);
    const auto back = static_cast<size_t>(samples_of_ns(kHeldNs - kMarginNs));
    if (!key.rewind(back)) return false;
    const int64_t from = static_cast<int64_t>(out.size() - back);
    std::fill(out.begin() + from, out.end(), 0.0f);
    key.mix(out.data() + from, back,
            LiveKey::Timeline{from, now_ns + kMarginNs, false, now_ns, true});
    return true;
  }
};

// Rendered again for each edge, the tone starts and ends where the listener
// is 2 ms after the key, with the keyed lengths, and no step where the new
// samples meet the old; while its edge still moves it is not rendered again.
TEST(LiveKey, RenderedAgainEachEdgeIsHeardWhereTheListenerIs) {
  HeldDevice d;
  d.play(4800);
  const auto heard_at = [&] { return static_cast<int64_t>(d.out.size()) - samples_of_ns(6 * kMs); };
  const int64_t down_at = heard_at();
  ASSERT_TRUE(d.edge(true));
  EXPECT_EQ(d.key.last_onset_ns(), d.now_ns + HeldDevice::kMarginNs);
  d.play(samples_of_ns(60 * kMs));
  ASSERT_TRUE(d.edge(false));  // a dash at 20 WPM
  d.play(samples_of_ns(60 * kMs));
  ASSERT_TRUE(d.edge(true));
  EXPECT_FALSE(d.edge(false)) << "its rise is in those samples";  // the next buffer has it
  d.play(9600);
  const auto found = bursts(d.out);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_GE(found[0], down_at);
  EXPECT_LT(found[0], down_at + kDetect);
  EXPECT_NEAR(static_cast<double>(half_length(d.out, found[0], 750)),
              static_cast<double>(samples_of_ns(60 * kMs)), 2);
  float steepest = 0;
  for (size_t i = 1; i < d.out.size(); ++i)
    steepest = std::max(steepest, std::fabs(d.out[i] - d.out[i - 1]));
  EXPECT_LT(steepest, static_cast<float>(2 * std::numbers::pi * 750 * 0.5 / 48000) * 1.05f);
}

}  // namespace
}  // namespace kv
