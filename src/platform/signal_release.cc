#include "platform/signal_release.h"

#include <atomic>

namespace kv {

namespace {
// Reachable from a signal handler, so it cannot live in an object.
constexpr int kSlots = 4;
std::atomic<SignalRelease> g_releases[kSlots];
}  // namespace

bool add_signal_release(SignalRelease fn) {
  for (auto& slot : g_releases) {
    SignalRelease empty = nullptr;
    if (slot.load() == fn || slot.compare_exchange_strong(empty, fn)) return true;
  }
  return false;
}

void run_signal_releases() {
  for (auto& slot : g_releases)
    if (SignalRelease fn = slot.load()) fn();
}

}  // namespace kv
