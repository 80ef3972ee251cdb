// The rhythm of kv39's waiting loops: a key is looked for, then the loop
// waits one dot for the next. The wait is silence either way; waiting for
// the key itself instead of queueing a dot of silence lets a character typed
// now start at once. A dot from a damaged settings file must not stall or
// spin the loops: a dot that plays nothing waits a short bounded time, and a
// wait never lasts longer than the dot of the slowest speed (4 WPM).
#pragma once

#include <string>

#include "core/session.h"

namespace kv {

// The longest idle wait: the dot of 4 WPM, in ticks.
inline constexpr float kMaxIdleGapTicks = kSpeedConstant / 4.0f;

// The next key, or "" when none. Never blocks.
std::string poll_idle_key(Session& s);

// Waits one dot (at most kMaxIdleGapTicks) or until a key arrives; the key
// stays unread for the next poll_idle_key().
void idle_gap(Session& s);

// Sounds one dot of silence (at most kMaxIdleGapTicks; nothing when it
// would play nothing), as the screens do before they are drawn.
void dot_gap(Session& s);

}  // namespace kv
