// A tone output with no device: time runs on a monotonic clock, 48000
// samples a second, and the requests keep the same timing they would have on
// a device. Rendered samples go to an optional sink (a WAV recording), and
// the time between requests is written there as silence. Without a sink the
// time passes without rendering anything.
//
// sound() returns when no more than `lead_samples` remain before the request
// starts, as with a device whose buffers must be filled ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/live_key.h"
#include "audio/sample_sink.h"
#include "audio/tone_renderer.h"
#include "platform/ports.h"

namespace kv {

class PaceClock {
 public:
  virtual ~PaceClock() = default;
  virtual int64_t now_ns() = 0;  // monotonic
  virtual void sleep_until_ns(int64_t t) = 0;
};

// std::chrono::steady_clock.
class SteadyPaceClock : public PaceClock {
 public:
  int64_t now_ns() override;
  void sleep_until_ns(int64_t t) override;
};

class PacedToneOutput : public ToneOutput {
 public:
  static constexpr int64_t kDefaultLeadSamples = 512;

  // Carries on from `renderer` (what a failed device had queued, say): its
  // position is the clock's `base_ns`, or now when that is negative.
  PacedToneOutput(PaceClock& clock, SampleSink* sink, int64_t lead_samples = kDefaultLeadSamples,
                  ToneRenderer renderer = {}, int64_t base_ns = -1);
  ~PacedToneOutput() override;  // writes the sink up to now

  void sound(const ToneRequest& request) override;
  void drain() override;
  void release() override;
  void reacquire() override;

  // Samples of the current time, counted as the renderer counts them.
  int64_t now_sample();
  // Returns once the current time has reached `sample`.
  void wait_until_sample(int64_t sample);
  // Hands the queue over as it stands now, to play it elsewhere; this output
  // is then empty.
  ToneRenderer take_renderer();

  // Mixes `key`'s tone in at the times it is keyed, from now until
  // detached (null), rendering as each edge comes; `key` outlives that.
  void attach_live(LiveKey* key);

 private:
  void catch_up();  // renders up to now; mu_ held
  void pump();      // the live key's thread
  void detach_live();

  PaceClock& clock_;
  SampleSink* sink_;
  int64_t lead_;
  ToneRenderer renderer_;
  int64_t base_ns_ = 0;  // the clock at base_sample_
  int64_t base_sample_ = 0;
  bool released_ = false;
  std::vector<float> buffer_;

  // Everything above is guarded by mu_ once a live key is attached: its
  // thread renders while the program's thread waits.
  std::mutex mu_;
  LiveKey* live_ = nullptr;
  std::atomic<bool> pump_stop_{false};
  std::thread pump_;
};

}  // namespace kv
