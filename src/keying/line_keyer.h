// Keys a serial port's modem line from the tone requests: a KeyPlan carried
// out on a thread of its own that sleeps to the planned absolute
// CLOCK_MONOTONIC times. When the sound output reports when the first sample
// of its latest request is heard, each run of sound is anchored on the
// report of its first request, waited for right after that request has been
// handed over (at most a buffer or two), so that the key line and the
// sidetone coincide; a report found when the next request is handed over
// corrects the run's anchor when it disagrees (the output started afresh).
// After the process was stopped (Ctrl+Z), what was planned is dropped.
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
    // The thread asks for a real-time priority (granted to root or with
    // CAP_SYS_NICE / an rtprio limit; refused quietly otherwise).
    bool realtime = true;
  };
  // A report that disagrees with the plan by more than this anchors the run
  // anew. A report is waited for at most kReportWaitNs; an output that has
  // missed kReportMisses in a row is taken for one that no longer reports.
  static constexpr int64_t kReportToleranceNs = 500'000;
  static constexpr int64_t kReportWaitNs = 150'000'000;
  static constexpr int kReportMisses = 3;

  LineKeyer(KeyLines& lines, KeyClock& clock, Options options);
  ~LineKeyer() override;  // both lines off

  void sounding(const ToneRequest& request) override;
  void sounded(const ToneRequest& request) override;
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
  void apply(LineState state, int64_t planned_ns);  // under mu_
  void catch_up(int64_t now_ns);                    // run_until under mu_
  bool catch_stop();                                // under mu_

  KeyLines& lines_;
  KeyClock& clock_;
  Options options_;
  std::mutex mu_;
  std::condition_variable cv_;
  KeyPlan plan_;
  LineState applied_;
  bool stopping_ = false;
  int64_t latency_ns_ = 0;  // from asking to hearing, as last reported
  int misses_ = 0;
  unsigned stops_seen_;  // signal_stops() as last seen
  std::thread thread_;
};

// Ticks of a silence that lasts at least `ns`, as the tone output plays it.
float ticks_at_least_ns(int64_t ns);

}  // namespace kv
