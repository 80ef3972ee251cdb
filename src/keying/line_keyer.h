// Keys a serial port's modem line from the tone requests: a KeyPlan carried
// out on a thread of its own that sleeps to the planned absolute
// CLOCK_MONOTONIC times. When the sound output reports when each request is
// first heard, every run of sound is anchored on that report, so that the key
// line and the sidetone coincide; the report is read again for every request
// and corrects the anchor when the output started a run afresh.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "keying/keyer.h"

namespace kv {

class LineKeyer : public Keyer {
 public:
  struct Options {
    KeyPlan::Timing timing;
    // PTT tail of a word gap (7 dots) at the working speed, not timing.tail_ns.
    bool tail_from_speed = true;
    // When the first sample of the sound output's latest request is heard
    // (ns, CLOCK_MONOTONIC; 0 until it is known). Empty for an output that
    // starts each sound when it is asked for.
    std::function<int64_t()> heard;
    // False: no thread; tests carry the plan out with run_until().
    bool threaded = true;
  };
  // A report that disagrees with the plan by more than this starts the run
  // anew; an output that has not reported for kReportWaitNs is taken for one
  // that never will.
  static constexpr int64_t kReportToleranceNs = 1'500'000;
  static constexpr int64_t kReportWaitNs = 200'000'000;
  static constexpr int64_t kReportPollNs = 250'000;

  LineKeyer(KeyLines& lines, KeyClock& clock, Options options);
  ~LineKeyer() override;  // both lines off

  void sounding(const ToneRequest& request) override;
  float lead_ticks_before(const ToneRequest& request) override;
  void release() override;
  void character(std::string_view, int wpm) override { speed(wpm); }
  void speed(int wpm) override;

  // Without a thread: carries out every change planned up to `now_ns`, each
  // at its planned time.
  void run_until(int64_t now_ns);
  LineState state();

 private:
  void loop();
  void apply(LineState state, int64_t planned_ns);       // under mu_
  void catch_up(int64_t now_ns);                         // run_until under mu_
  void take_report(std::unique_lock<std::mutex>& lock);  // under mu_
  bool wants_report() const;

  KeyLines& lines_;
  KeyClock& clock_;
  Options options_;
  std::mutex mu_;
  std::condition_variable cv_;
  KeyPlan plan_;
  LineState applied_;
  bool stopping_ = false;
  // The latest request handed to the sound output, with the report as it
  // stood before (that of the request before), to tell the two apart.
  uint64_t inflight_seq_ = 0;
  int64_t inflight_asked_ns_ = 0;
  int64_t inflight_prev_report_ = 0;
  uint64_t reported_seq_ = 0;
  uint64_t candidate_seq_ = 0;
  int64_t candidate_ns_ = 0;
  std::thread thread_;
};

// Ticks of a silence that lasts at least `ns`, as the tone output plays it.
float ticks_at_least_ns(int64_t ns);

}  // namespace kv
