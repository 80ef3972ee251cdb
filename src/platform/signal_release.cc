/*
 * Keeps small fixed tables of functions to run when a signal ends, stops or resumes the process. A
 * crash signal enters on_crash(), which runs the releases in order, then the last function if one
 * was given, and then hands over to end_by_signal(). The state is atomic and global because a
 * handler receives nothing but the signal number.
 */
#include "platform/signal_release.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace kv {

namespace {
// Reachable from a signal handler, so it cannot live in an object.
constexpr int kSlots = 4;
// A null slot is free. Slots fill from the front and are not emptied again, which keeps the order
// of adding.
std::atomic<SignalRelease> g_releases[kSlots];
std::atomic<SignalRelease> g_resumes[kSlots];
std::atomic<unsigned> g_stops{0};
std::atomic<SignalRelease> g_crash_last{nullptr};
std::atomic<bool> g_crash_installed{false};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void on_crash(int sig) {
  run_signal_releases();
  if (SignalRelease last = g_crash_last.load()) last();
  end_by_signal(sig);
}
}  // namespace

bool add_signal_release(SignalRelease fn) {
  install_crash_handlers();
  for (auto& slot : g_releases) {
    SignalRelease empty = nullptr;
    // Adding the same function again succeeds without taking a second slot.
    if (slot.load() == fn || slot.compare_exchange_strong(empty, fn)) return true;
  }
  return false;
}

void run_signal_releases() {
  for (auto& slot : g_releases)
    if (SignalRelease fn = slot.load()) fn();
}

bool add_signal_resume(SignalRelease fn) {
  for (auto& slot : g_resumes) {
    SignalRelease empty = nullptr;
    if (slot.load() == fn || slot.compare_exchange_strong(empty, fn)) return true;
  }
  return false;
}

void run_signal_resumes() {
  for (auto& slot : g_resumes)
    if (SignalRelease fn = slot.load()) fn();
}

unsigned signal_stops() {
  return g_stops.load();
}

void count_signal_stop() {
  g_stops.fetch_add(1);
}

void install_crash_handlers(SignalRelease last) {
  // Stored before the early return, so a later call can still supply it once the handlers are in
  // place.
  if (last != nullptr) g_crash_last.store(last);
  if (g_crash_installed.exchange(true)) return;
  for (int sig : kCrashSignals) {
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    // A second crash while releasing (or a stop signal) waits: the first
    // one ends the process.
    for (int other : kCrashSignals) sigaddset(&sa.sa_mask, other);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    sigaddset(&sa.sa_mask, SIGQUIT);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaction(sig, &sa, nullptr);
  }
}

void end_by_signal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // The signal is blocked while its own handler runs; without this, raise() would leave it
  // pending.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace kv
