// Sounds one character as Morse through the session's table, reading the
// tone, element lengths and pauses from the settings at every element.
#pragma once

#include <string_view>

#include "core/session.h"

namespace kv {

// Sounds c (normally one character) and prints its echo at the cursor: after
// the tones with the practice table, before them with the transmission
// table. Returns once the character gap has started. Unknown text does nothing.
// With s.escape_cuts_sound, an Escape that arrives while the character sounds
// cuts it before its next element (a 0-tick request) and is left unread.
void send_morse_char(Session& s, std::string_view c);

// The tones of send_morse_char without the echo, for drills that show the
// character only after the student has copied it.
void sound_morse_char(Session& s, std::string_view c);

// Tells a rig's keyer, when the program keys one, the speed the tones are
// sounded at.
void tell_speed(Session& s);

// Sounds silent_hz for `ticks`.
void send_gap(Session& s, float ticks);

}  // namespace kv
