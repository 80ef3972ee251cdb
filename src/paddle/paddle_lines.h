// The key line and PTT as a paddle keys them. Without PTT the key line
// follows the keyer's edges as they come. With PTT, the first element after
// PTT has dropped raises PTT at once and the whole run of sending is keyed
// the PTT lead later, every element as long as the keyer made it; PTT drops
// the tail after the run's last element. Pure: the caller carries the plan
// out at next_ns().
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "keying/key_plan.h"
#include "paddle/key_input.h"

namespace kv {

struct LineChange {
  LineState state;
  int64_t at_ns = 0;
  bool operator==(const LineChange&) const = default;
};

class PaddleLines {
 public:
  static constexpr int64_t kNever = KeyPlan::kNever;
  // PTT and its lead and tail, as for typed sending.
  using Timing = KeyPlan::Timing;

  explicit PaddleLines(Timing timing) : timing_(timing) {}
  void set_tail_ns(int64_t tail_ns) { timing_.tail_ns = tail_ns; }

  // The keyer's edge; the changes due by its time go to `out`.
  void edge(const KeyEdge& e, std::vector<LineChange>& out);
  int64_t next_ns() const;
  void advance(int64_t now_ns, std::vector<LineChange>& out);
  // Both lines off at `now_ns`, whatever was planned.
  void release(int64_t now_ns, std::vector<LineChange>& out);
  LineState state() const { return state_; }

 private:
  void set(LineState s, int64_t at_ns, std::vector<LineChange>& out);

  Timing timing_;
  LineState state_;
  int64_t shift_ns_ = 0;  // how much later than the keyer the run is keyed
  std::deque<LineChange> planned_;
  int64_t ptt_drop_ns_ = kNever;
};

}  // namespace kv
