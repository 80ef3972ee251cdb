// Work that must be done first when a signal ends or stops the program,
// before the terminal is restored: a transmitter's key line is opened. Each
// function must be async-signal-safe.
#pragma once

namespace kv {

using SignalRelease = void (*)();

// Adds `fn` (a handful at most); false when there is no room left. The
// first one added also installs the crash handlers (see below).
bool add_signal_release(SignalRelease fn);
// Runs every function added, in order. Async-signal-safe.
void run_signal_releases();

// Work done when the process goes on after a stop signal it caught
// (SIGTSTP, Ctrl+Z; SIGTTIN, SIGTTOU): the key line's port taken back as at
// start. Same rules as above.
bool add_signal_resume(SignalRelease fn);
void run_signal_resumes();
// How many times the process has been stopped so; a keyer drops what it
// had planned before a stop. Async-signal-safe.
unsigned signal_stops();
void count_signal_stop();

// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), whether the
// program faulted or someone sent them: every release runs, then `last`
// (when given; the terminal), then the process dies of the same signal by
// its default action. A later call with `last` null keeps the one given.
void install_crash_handlers(SignalRelease last = nullptr);

// Ends the process as `sig` would by default, so that the parent sees that
// status. Async-signal-safe.
[[noreturn]] void end_by_signal(int sig);

}  // namespace kv
