#include "transmit/idle_poll.h"

#include "morse/sounder.h"
#include "platform/ticks.h"

namespace kv {

namespace {
float idle_ticks(const PracticeSettings& st) {
  return st.dot_ticks > kMaxIdleGapTicks ? kMaxIdleGapTicks : st.dot_ticks;
}

}  // namespace

std::string poll_idle_key(Session& s) {
  return s.console.poll_key();
}

void dot_gap(Session& s) {
  const float ticks = idle_ticks(s.settings);
  // A dot of exactly 0 would be a cut.
  if (tick_steps(ticks) > 0) send_gap(s, ticks);
}

void wait_for_key(Session& s) {
  s.console.unread(s.console.wait_key());
}

}  // namespace kv
