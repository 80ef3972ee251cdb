// The rhythm of kv39's waiting loops: a key is looked for, then the loop
// waits for the next. The wait is silence either way; sleeping until the key
// comes instead of queueing dots of silence lets a character typed now start
// at once and costs nothing while nobody types. The dot of silence the
// screens sound before they are drawn never lasts longer than the dot of the
// slowest speed (4 WPM), whatever a damaged settings file holds.
#pragma once

#include <string>

#include "core/session.h"

namespace kv {

// The longest idle wait: the dot of 4 WPM, in ticks.
inline constexpr float kMaxIdleGapTicks = kSpeedConstant / 4.0f;

// The next key, or "" when none. Never blocks.
std::string poll_idle_key(Session& s);

// Sleeps until a key arrives; the key stays unread for the next
// poll_idle_key().
void wait_for_key(Session& s);

// Sounds one dot of silence (at most kMaxIdleGapTicks; nothing when it
// would play nothing), as the screens do before they are drawn.
void dot_gap(Session& s);

}  // namespace kv
