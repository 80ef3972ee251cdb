#include "drills/drill_keys.h"

namespace kv {

namespace {
constexpr double kIdleSeconds = 0.001;
constexpr int kIdleWaitMs = 5;
}  // namespace

bool escape_pressed(Session& s) {
  return s.console.poll_key() == std::string(1, kEscape);
}

IdlePacer::IdlePacer(Session& s) : s_(s) {}

void IdlePacer::pace() {
  if (!started_) {
    started_ = true;
    last_seconds_ = s_.console.now().seconds_since_midnight;
    return;
  }
  const double elapsed = s_.console.now().seconds_since_midnight - last_seconds_;
  // A negative difference is the clock passing midnight: time has passed.
  if (elapsed >= 0 && elapsed < kIdleSeconds)
    s_.console.unread(s_.console.poll_key_for(kIdleWaitMs));
  last_seconds_ = s_.console.now().seconds_since_midnight;
}

}  // namespace kv
