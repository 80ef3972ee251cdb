/*
 * Keeps the latest state from each side and, under one mutex, forwards their OR to the port.
 */
#include "keying/merged_key_lines.h"

namespace kv {

void MergedKeyLines::set(LineState state, int64_t planned_ns) {
  std::lock_guard lock(mu_);
  typed_ = state;
  apply(planned_ns);
}

void MergedKeyLines::set_paddle(LineState state, int64_t planned_ns) {
  std::lock_guard lock(mu_);
  paddle_ = state;
  apply(planned_ns);
}

void MergedKeyLines::apply(int64_t planned_ns) {
  const LineState s{typed_.key || paddle_.key, typed_.ptt || paddle_.ptt};
  // A change masked by the other side sends nothing, so its planned time is dropped.
  if (s == applied_) return;
  applied_ = s;
  lines_.set(s, planned_ns);
}

}  // namespace kv
