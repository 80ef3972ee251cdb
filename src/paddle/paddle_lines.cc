/*
 * Turns keyer edges into timed changes of the key and PTT lines, appended to the caller's vector.
 * With PTT on, edge() queues each edge one shift later, and advance() merges that queue with the
 * single PTT drop time, in time order.
 */
#include "paddle/paddle_lines.h"

#include <algorithm>

namespace kv {

void PaddleLines::set(LineState s, int64_t at_ns, std::vector<LineChange>& out) {
  if (s == state_) return;
  state_ = s;
  out.push_back({s, at_ns});
}

void PaddleLines::edge(const KeyEdge& e, std::vector<LineChange>& out) {
  advance(e.at_ns, out);
  if (!timing_.ptt) {
    set({e.down, false}, e.at_ns, out);
    return;
  }
  if (e.down) {
    ptt_drop_ns_ = kNever;
    if (!state_.ptt && planned_.empty()) {
      shift_ns_ = timing_.lead_ns;
      set({false, true}, e.at_ns, out);
    }
  } else {
    ptt_drop_ns_ = e.at_ns + shift_ns_ + timing_.tail_ns;
  }
  planned_.push_back({{e.down, true}, e.at_ns + shift_ns_});
  advance(e.at_ns, out);
}

int64_t PaddleLines::next_ns() const {
  return std::min(planned_.empty() ? kNever : planned_.front().at_ns, ptt_drop_ns_);
}

void PaddleLines::advance(int64_t now_ns, std::vector<LineChange>& out) {
  for (;;) {
    // On a tie the planned change goes first, so with a zero tail the key-up still comes out
    // before PTT drops at the same instant.
    if (!planned_.empty() && planned_.front().at_ns <= now_ns &&
        planned_.front().at_ns <= ptt_drop_ns_) {
      const LineChange c = planned_.front();
      planned_.pop_front();
      set(c.state, c.at_ns, out);
    } else if (ptt_drop_ns_ <= now_ns) {
      set({false, false}, ptt_drop_ns_, out);
      ptt_drop_ns_ = kNever;
      shift_ns_ = 0;
    } else {
      return;
    }
  }
}

void PaddleLines::release(int64_t now_ns, std::vector<LineChange>& out) {
  planned_.clear();
  ptt_drop_ns_ = kNever;
  shift_ns_ = 0;
  set({false, false}, now_ns, out);
}

}  // namespace kv
