#include "audio/fallback_tone_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "audio/tone_schedule.h"
#include "platform/ticks.h"

namespace kv {
namespace {

// Time moves only when the output sleeps.
class FakePaceClock : public PaceClock {
 public:
  int64_t now_ns() override { return now; }
  void sleep_until_ns(int64_t t) override {
    if (t > now) now = t;
  }
  int64_t now = 5'000'000'000;
};

// What a fake device was asked; it outlives the device.
struct DeviceLog {
  std::vector<ToneRequest> asked;
  std::vector<int64_t> asked_at_ns;
  int releases = 0, reacquires = 0;
};

// A device that queues what it is asked, logging the virtual time it is
// asked, and fails when the test says so.
class FakeDevice : public DeviceToneOutput {
 public:
  FakeDevice(FakePaceClock& clock, DeviceLog& log) : clock_(clock), log_(log) {}
  void sound(const ToneRequest& r) override {
    if (failed()) return;
    log_.asked.push_back(r);
    log_.asked_at_ns.push_back(clock_.now);
    renderer_.submit(r);
    if (fail_on_sound) why = "desenchufado";
  }
  void drain() override {}
  void release() override { ++log_.releases; }
  void reacquire() override { ++log_.reacquires; }
  bool failed() const override { return !why.empty(); }
  std::string failure() const override { return why; }
  int64_t last_start_output_ns() const override { return 123; }
  ToneRenderer take_renderer() override { return std::move(renderer_); }
  void attach_live(LiveKey* key) override { live = key; }

  bool fail_on_sound = false;
  LiveKey* live = nullptr;
  std::string why;

 private:
  FakePaceClock& clock_;
  DeviceLog& log_;
  ToneRenderer renderer_;
};

// Hands over the device the test puts in `ready` once it is trying.
class FakeReopener : public DeviceReopener {
 public:
  void start() override {
    ++starts;
    trying = true;
  }
  void stop() override {
    ++stops;
    trying = false;
    ready.reset();
  }
  std::unique_ptr<DeviceToneOutput> take() override { return trying ? std::move(ready) : nullptr; }
  std::unique_ptr<FakeDevice> ready;
  int starts = 0, stops = 0;
  bool trying = false;
};

ToneRequest tone(float ticks) {
  return {800, ticks, false};
}
ToneRequest gap(float ticks) {
  return {800, ticks, true};
}
// The paced output wakes at the first nanosecond at or after a sample.
int64_t ns_of_samples(int64_t samples) {
  return (samples * 1'000'000'000 + kSampleHz - 1) / kSampleHz;
}
int64_t samples_of(float ticks) {
  return sample_at_counts(steps_to_counts(tick_steps(ticks)));
}
// A run that begins with a tone starts this much in, for its rise.
constexpr int64_t kRise = ToneRenderer::kEdgeSamples / 2;

class Fallback : public ::testing::Test {
 protected:
  // `with_device` false: none opened at start.
  void make(bool with_device) {
    auto device = with_device ? std::make_unique<FakeDevice>(clock, logs.emplace_back()) : nullptr;
    first = device.get();
    auto reopener_owned = std::make_unique<FakeReopener>();
    reopener = reopener_owned.get();
    out = std::make_unique<FallbackToneOutput>(std::move(device), std::move(reopener_owned), clock);
    out->set_notice([this](std::string_view text) { told.emplace_back(text); });
  }
  // A device ready to be taken, and the log of what it will be asked.
  DeviceLog& bring_back() {
    DeviceLog& log = logs.emplace_back();
    reopener->ready = std::make_unique<FakeDevice>(clock, log);
    last_ready = reopener->ready.get();
    return log;
  }

  FakePaceClock clock;
  std::deque<DeviceLog> logs;
  FakeDevice* first = nullptr;  // alive until it fails
  FakeDevice* last_ready = nullptr;
  FakeReopener* reopener = nullptr;
  std::unique_ptr<FallbackToneOutput> out;
  std::vector<std::string> told;
};

// Given a device that fails while a tone is queued, the user is told once,
// why, and the tone still takes its time in silence: the next request waits
// for it as it would have on the device. Later calls tell nothing more.
TEST_F(Fallback, LostDeviceTellsOnceAndCarriesTheQueueOver) {
  make(true);
  first->fail_on_sound = true;
  const int64_t t0 = clock.now;
  out->sound(tone(1));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], FallbackToneOutput::silent_notice("desenchufado"));
  EXPECT_EQ(reopener->starts, 1);

  out->sound(gap(1));  // returns once the carried tone has all but finished
  EXPECT_EQ(clock.now - t0,
            ns_of_samples(kRise + samples_of(1) - PacedToneOutput::kDefaultLeadSamples));
  out->drain();
  EXPECT_EQ(clock.now - t0, ns_of_samples(kRise + samples_of(2)));
  out->sound(tone(0.5f));
  out->release();
  out->reacquire();
  out->drain();
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(logs[0].asked, std::vector<ToneRequest>{tone(1)});
  EXPECT_EQ(out->last_start_output_ns(), 0);
}

// Given a device that answers again, the sound comes back with the next
// tone, not with a silent gap, and only once what is queued has ended: the
// tone reaches the device at the boundary where it starts, and the user is
// told.
TEST_F(Fallback, DeviceThatAnswersAgainTakesTheNextToneAtItsBoundary) {
  make(true);
  first->fail_on_sound = true;
  const int64_t t0 = clock.now;
  out->sound(tone(1));
  DeviceLog& second = bring_back();
  out->sound(gap(1));
  EXPECT_TRUE(second.asked.empty()) << "a gap brought the device back";
  out->sound(tone(0.5f));
  ASSERT_EQ(second.asked.size(), 1u);
  EXPECT_EQ(second.asked[0], tone(0.5f));
  EXPECT_EQ(second.asked_at_ns[0] - t0, ns_of_samples(kRise + samples_of(2)));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], FallbackToneOutput::kBackNotice);
  out->sound(gap(0.5f));
  EXPECT_EQ(second.asked.size(), 2u);
  EXPECT_EQ(out->last_start_output_ns(), 123);
}

// The live tone is one object through every change of device: the device
// in use renders it, the silent output while there is none, and the device
// that comes back.
TEST_F(Fallback, LiveToneFollowsTheDeviceInUse) {
  make(true);
  LiveTone* live = out->live_tone();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(first->live, live);
  EXPECT_EQ(out->live_tone(), live);
  first->fail_on_sound = true;
  out->sound(tone(1));  // fails: the silent output renders it now
  DeviceLog& second = bring_back();
  FakeDevice* back = last_ready;
  out->sound(gap(1));
  out->sound(tone(1));
  ASSERT_EQ(second.asked.size(), 1u);
  EXPECT_EQ(back->live, live);
  EXPECT_EQ(out->live_tone(), live);
}

// Given no device at start (the user was told by whoever opened it), the
// output is silent in real time, tries again, and the first tone after the
// device answers sounds, with a notice.
TEST_F(Fallback, NoDeviceAtStartIsTriedAgainUntilItAnswers) {
  make(false);
  EXPECT_EQ(reopener->starts, 1);
  const int64_t t0 = clock.now;
  out->sound(tone(1));
  out->sound(gap(1));
  EXPECT_TRUE(told.empty());
  DeviceLog& device = bring_back();
  out->sound(tone(1));
  ASSERT_EQ(device.asked.size(), 1u);
  EXPECT_EQ(device.asked_at_ns[0] - t0, ns_of_samples(kRise + samples_of(2)));
  EXPECT_EQ(told, std::vector<std::string>{FallbackToneOutput::kBackNotice});
}

// A device that came back and fails again is a new loss: told again, tried
// again.
TEST_F(Fallback, DeviceLostAgainIsToldAgain) {
  make(false);
  bring_back();
  out->sound(tone(1));
  last_ready->fail_on_sound = true;
  out->sound(tone(1));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], FallbackToneOutput::silent_notice("desenchufado"));
  EXPECT_EQ(reopener->starts, 2);
}

// While a child program runs, a silent output stops trying (the child may
// want the device) and starts again when it is back; a working device is
// released and taken back.
TEST_F(Fallback, ReleaseStopsTheTriesAndReacquireStartsThem) {
  make(false);
  bring_back();
  out->release();
  EXPECT_EQ(reopener->stops, 1);
  out->sound(tone(1));  // released: nothing, and no device taken
  EXPECT_FALSE(reopener->trying);
  out->reacquire();
  EXPECT_EQ(reopener->starts, 2);
  DeviceLog& device = bring_back();
  out->sound(tone(1));
  ASSERT_EQ(device.asked.size(), 1u);
  out->release();
  out->reacquire();
  EXPECT_EQ(device.releases, 1);
  EXPECT_EQ(device.reacquires, 1);
}

// The real reopener tries on its own thread until a device opens, keeps it
// for take(), and closes one nobody took when stopped.
TEST(ThreadReopener, TriesUntilADeviceOpensAndKeepsIt) {
  FakePaceClock clock;
  std::deque<DeviceLog> logs;
  std::atomic<int> tries{0};
  std::atomic<int> opened{0};
  ThreadReopener reopener(
      [&]() -> std::unique_ptr<DeviceToneOutput> {
        if (++tries < 3) return nullptr;
        ++opened;
        return std::make_unique<FakeDevice>(clock, logs.emplace_back());
      },
      std::chrono::milliseconds(1));
  reopener.start();
  std::unique_ptr<DeviceToneOutput> got;
  for (int i = 0; i < 5000 && !got; ++i) {
    got = reopener.take();
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(tries, 3);
  reopener.start();  // tries again after a take
  for (int i = 0; i < 5000 && opened < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  reopener.stop();
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(reopener.take()) << "stop() keeps no device open";
}

}  // namespace
}  // namespace kv
