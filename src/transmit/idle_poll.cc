#include "transmit/idle_poll.h"

#include <cmath>

#include "morse/sounder.h"
#include "platform/ticks.h"

namespace kv {

namespace {
constexpr double kSilentPollSeconds = 0.020;  // stands in for a dot that plays nothing

float idle_ticks(const PracticeSettings& st) {
  return st.dot_ticks > kMaxIdleGapTicks ? kMaxIdleGapTicks : st.dot_ticks;
}

double idle_seconds(const PracticeSettings& st) {
  const double s = counts_to_seconds(steps_to_counts(tick_steps(idle_ticks(st))));
  return s > 0 ? s : kSilentPollSeconds;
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

void idle_gap(Session& s) {
  const double wait = idle_seconds(s.settings);
  const double start = s.console.now().seconds_since_midnight;
  for (;;) {
    double elapsed = s.console.now().seconds_since_midnight - start;
    if (elapsed < 0) elapsed += 86400.0;  // across midnight
    if (elapsed >= wait - 0.0005) return;  // within half a millisecond is on time
    const int ms = static_cast<int>(std::ceil((wait - elapsed) * 1000.0));
    std::string key = s.console.poll_key_for(ms);
    if (!key.empty()) {
      s.console.unread(std::move(key));
      return;
    }
  }
}

}  // namespace kv
