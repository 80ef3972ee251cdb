// The key line's plan: the tone requests laid on the sound's own schedule
// (sample-exact boundaries, see audio/tone_schedule.h), each element one
// period of a closed key line, each gap an open one, with PTT raised a lead
// before the first element and lowered a tail after the last.
//
// Requests come in runs, as the sound output plays them: a request that
// finds the output idle (or follows a cut) starts a new run. A run's
// boundaries are known relative to its first sample; its anchor, the
// CLOCK_MONOTONIC time at which that sample is heard, is given by the caller
// (at once when the output starts sounds at the moment they are asked for,
// or later, from the output's report). Times are in ns. Single-threaded.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "audio/tone_schedule.h"
#include "platform/ports.h"

namespace kv {

struct LineState {
  bool key = false;  // closed: the transmitter sends
  bool ptt = false;
  bool operator==(const LineState&) const = default;
};

class KeyPlan {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
  // One sample: the sound output cuts and starts runs on samples.
  static constexpr int64_t kCutGraceNs = (1'000'000'000 + kSampleHz - 1) / kSampleHz;

  struct Timing {
    bool ptt = false;
    int64_t lead_ns = 20'000'000;
    int64_t tail_ns = 350'000'000;
  };
  explicit KeyPlan(Timing timing) : timing_(timing) {}

  void set_tail_ns(int64_t tail_ns) { timing_.tail_ns = tail_ns; }
  // How long after it was asked for the output's sound is heard, as far as
  // known: tells when the output has run dry.
  void set_latency_ns(int64_t latency_ns) { latency_ns_ = latency_ns; }
  const Timing& timing() const { return timing_; }

  // Adds a request (not a cut) handed to the sound output at `now_ns`.
  // Returns its sequence number. A request that starts a new run leaves the
  // run unanchored unless `anchor_now`, when it is heard from `now_ns`.
  uint64_t add(const ToneRequest& request, int64_t now_ns, bool anchor_now);
  // The request `seq` (the latest added) was heard from `heard_ns`: anchors
  // its run there, unless the run's anchor already puts it within
  // `tolerance_ns`. False when `seq` is not the latest request.
  bool anchor(uint64_t seq, int64_t heard_ns, int64_t tolerance_ns);
  // Anchors a run still waiting for a report where it was asked for, shifted
  // by `latency_ns`: for an output that stopped reporting.
  void anchor_unreported(int64_t latency_ns);
  bool waiting_for_anchor() const;
  // When the run waiting for its anchor was asked for (kNever when none).
  int64_t waiting_since_ns() const;

  // Opens the key line now, drops what is planned; PTT follows after its tail.
  LineState cut(int64_t now_ns);
  // Everything off at once and nothing more planned: the program ends.
  LineState release();

  // When the next change of the lines is due (kNever: none planned, or
  // waiting for an anchor).
  int64_t next_ns() const;
  // Carries out every change due at or before `now_ns`; returns the lines
  // as they are then. `*changed_at` gets the planned time of the latest change.
  LineState advance(int64_t now_ns, int64_t* changed_at = nullptr);

  LineState state() const { return state_; }
  // True when PTT is down with nothing planned: a first element now needs
  // the lead before it.
  bool needs_lead() const { return timing_.ptt && !state_.ptt && tones_.empty(); }

 private:
  struct Run {
    int64_t anchor_ns = -1;  // -1: not known yet
    int64_t asked_ns = 0;
  };
  struct Tone {
    uint64_t run;
    int64_t close_sample, open_sample;  // from the run's first sample
  };
  int64_t at(const Run& r, int64_t sample) const;
  const Run& run_of(const Tone& t) const { return runs_[t.run - first_run_]; }
  bool keep_ptt() const;  // the next element comes within the tail and lead
  void drop_old_runs();

  Timing timing_;
  LineState state_;
  std::deque<Tone> tones_;
  std::deque<Run> runs_;
  uint64_t first_run_ = 0;  // run number of runs_.front()
  ToneSchedule schedule_;   // the current run, from sample 0
  bool run_broken_ = true;
  int64_t last_open_ns_ = 0;
  int64_t latency_ns_ = 0;
  uint64_t seq_ = 0;

 public:
  uint64_t last_seq() const { return seq_; }
  // When request `last_seq()` is planned to be heard (kNever: not known yet).
  int64_t last_start_ns() const;

 private:
  int64_t last_start_sample_ = 0;  // of request seq_ in the current run
};

}  // namespace kv
