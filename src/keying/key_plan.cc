#include "keying/key_plan.h"

#include <algorithm>
#include <cstdlib>

#include "audio/tone_renderer.h"
#include "platform/ticks.h"

namespace kv {

int64_t KeyPlan::at(const Run& r, int64_t sample) const {
  return r.anchor_ns + (sample * 1'000'000'000 + kSampleHz / 2) / kSampleHz;
}

uint64_t KeyPlan::add(const ToneRequest& request, int64_t now_ns, bool anchor_now) {
  // The sound output starts a new run when what it had has been played.
  // Its end is heard a latency after it has been played.
  const bool dry = runs_.empty() || run_broken_ ||
                   (runs_.back().anchor_ns >= 0 &&
                    at(runs_.back(), schedule_.end()) - latency_ns_ <= now_ns + kCutGraceNs);
  if (dry) {
    runs_.push_back(Run{anchor_now ? now_ns : -1, now_ns});
    schedule_.restart(0);
    run_broken_ = false;
  }
  const uint64_t run = first_run_ + runs_.size() - 1;
  const SampleSpan span = schedule_.append(tick_steps(request.ticks));
  last_start_sample_ = span.start;
  if (span.end > span.start && ToneRenderer::audible(request))
    tones_.push_back(Tone{run, span.start, span.end});
  drop_old_runs();
  return ++seq_;
}

bool KeyPlan::anchor(uint64_t seq, int64_t heard_ns, int64_t tolerance_ns) {
  if (seq != seq_ || runs_.empty()) return false;
  Run& r = runs_.back();
  const int64_t offset = at(Run{0, 0}, last_start_sample_);
  if (r.anchor_ns >= 0 && std::abs(r.anchor_ns + offset - heard_ns) <= tolerance_ns) return true;
  r.anchor_ns = heard_ns - offset;
  return true;
}

int64_t KeyPlan::last_start_ns() const {
  if (runs_.empty() || runs_.back().anchor_ns < 0) return kNever;
  return at(runs_.back(), last_start_sample_);
}

void KeyPlan::anchor_unreported(int64_t latency_ns) {
  for (Run& r : runs_)
    if (r.anchor_ns < 0) r.anchor_ns = r.asked_ns + latency_ns;
}

bool KeyPlan::waiting_for_anchor() const {
  return !tones_.empty() && run_of(tones_.front()).anchor_ns < 0;
}

int64_t KeyPlan::waiting_since_ns() const {
  return waiting_for_anchor() ? run_of(tones_.front()).asked_ns : kNever;
}

LineState KeyPlan::cut(int64_t now_ns) {
  // The output cuts on a sample: what is due within one from now was cut
  // before it could be heard.
  advance(now_ns - kCutGraceNs);
  if (state_.key) last_open_ns_ = now_ns;
  state_.key = false;
  tones_.clear();
  run_broken_ = true;
  return state_;
}

LineState KeyPlan::release() {
  tones_.clear();
  run_broken_ = true;
  state_ = LineState{};
  return state_;
}

bool KeyPlan::keep_ptt() const {
  if (tones_.empty()) return false;
  const Run& r = run_of(tones_.front());
  if (r.anchor_ns < 0) return true;  // about to be heard
  return at(r, tones_.front().close_sample) - timing_.lead_ns <= last_open_ns_ + timing_.tail_ns;
}

int64_t KeyPlan::next_ns() const {
  if (state_.key) return at(run_of(tones_.front()), tones_.front().open_sample);
  int64_t next = kNever;
  if (!tones_.empty() && run_of(tones_.front()).anchor_ns >= 0) {
    const int64_t close = at(run_of(tones_.front()), tones_.front().close_sample);
    next = timing_.ptt && !state_.ptt ? close - timing_.lead_ns : close;
  }
  if (state_.ptt && !keep_ptt()) next = std::min(next, last_open_ns_ + timing_.tail_ns);
  return next;
}

LineState KeyPlan::advance(int64_t now_ns, int64_t* changed_at) {
  for (;;) {
    const int64_t t = next_ns();
    if (t > now_ns) return state_;
    if (changed_at) *changed_at = t;
    if (state_.key) {
      state_.key = false;
      last_open_ns_ = t;
      tones_.pop_front();
      continue;
    }
    if (!tones_.empty() && run_of(tones_.front()).anchor_ns >= 0) {
      const Tone& tone = tones_.front();
      const int64_t close = at(run_of(tone), tone.close_sample);
      if (timing_.ptt && !state_.ptt && close - timing_.lead_ns == t) {
        state_.ptt = true;
        last_open_ns_ = std::max(last_open_ns_, t);  // the tail counts from here at the earliest
        continue;
      }
      if (close == t) {
        // An element already over when it is first seen is not keyed late
        // as a short pulse.
        if (at(run_of(tone), tone.open_sample) <= now_ns) {
          tones_.pop_front();
          continue;
        }
        state_.key = true;
        continue;
      }
    }
    state_.ptt = false;  // the tail has run out
  }
}

void KeyPlan::drop_old_runs() {
  const uint64_t oldest = tones_.empty() ? first_run_ + runs_.size() - 1 : tones_.front().run;
  while (first_run_ < oldest) {
    runs_.pop_front();
    ++first_run_;
  }
}

}  // namespace kv
