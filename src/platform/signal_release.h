// Work that must be done first when a signal ends the program, before the
// terminal is restored: a transmitter's key line is opened. Each function
// must be async-signal-safe.
#pragma once

namespace kv {

using SignalRelease = void (*)();

// Adds `fn` (a handful at most); false when there is no room left.
bool add_signal_release(SignalRelease fn);
// Runs every function added, in order. Async-signal-safe.
void run_signal_releases();

}  // namespace kv
