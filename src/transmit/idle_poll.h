// The rhythm of kv39's waiting loops: a key is looked for, then one dot of
// silence is sounded, so keys are taken once per dot and a character typed
// goes out as soon as the gap in progress ends. A dot from a damaged settings
// file must not stall the loops: one that plays nothing is replaced by a short
// bounded wait for a key, and an idle gap never lasts longer than the dot of
// the slowest speed (4 WPM).
#pragma once

#include <string>

#include "shell/session.h"

namespace kv {

// The longest idle gap: the dot of 4 WPM, in ticks.
inline constexpr float kMaxIdleGapTicks = kSpeedConstant / 4.0f;

// The next key, or "" when none. Never blocks while the idle gap sounds;
// waits at most a few tens of milliseconds when the gap would play nothing.
std::string poll_idle_key(Session& s);

// One dot of silence between two looks at the keyboard (at most
// kMaxIdleGapTicks).
void idle_gap(Session& s);

}  // namespace kv
