// Sounds one character as Morse through the session's table, reading the
// tone, element lengths and pauses from the settings at every element.
#pragma once

#include <string_view>

#include "core/session.h"

namespace kv {

// Sounds c (normally one character) and prints its echo at the cursor: after
// the tones with the practice table, before them with the transmission
// table. Returns once the character gap has started. Unknown text does nothing.
void send_morse_char(Session& s, std::string_view c);

// Tells a rig's keyer, when the program keys one, the speed the tones are
// sounded at.
void tell_speed(Session& s);

// Sounds silent_hz for `ticks`.
void send_gap(Session& s, float ticks);

}  // namespace kv
