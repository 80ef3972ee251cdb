// Real-time scheduling for an audio thread, where the system grants it:
// SCHED_FIFO directly when the process may, else through the desktop's
// real-time broker (rtkit) over the system D-Bus, as audio programs do.
#pragma once

#include <sys/types.h>

namespace kv {

// Asks for thread `tid` (a kernel thread id) to run real-time. True when
// granted; false, quietly, when refused or nobody grants it. Blocks for a
// D-Bus round trip at most: call it away from the audio thread.
bool make_realtime(pid_t tid);

// The calling thread's kernel id.
pid_t this_thread_id();

}  // namespace kv
