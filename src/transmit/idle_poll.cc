#include "transmit/idle_poll.h"

#include "morse/sounder.h"
#include "platform/ticks.h"

namespace kv {

namespace {
constexpr int kSilentPollMs = 20;  // stands in for a gap that plays nothing

float idle_gap_ticks(const PracticeSettings& st) {
  return st.dot_ticks > kMaxIdleGapTicks ? kMaxIdleGapTicks : st.dot_ticks;
}
}  // namespace

std::string poll_idle_key(Session& s) {
  if (tick_steps(idle_gap_ticks(s.settings)) == 0) return s.console.poll_key_for(kSilentPollMs);
  return s.console.poll_key();
}

void idle_gap(Session& s) {
  const float ticks = idle_gap_ticks(s.settings);
  // A gap that plays nothing is left out: a dot of exactly 0 would be a cut.
  if (tick_steps(ticks) > 0) send_gap(s, ticks);
}

}  // namespace kv
