// Menu option D: endless random callsigns, seven to a row, each at its own
// tone and speed when the settings ask for it, until Escape.
#pragma once

#include "core/session.h"

namespace kv {

// Runs until Escape is read between two characters. tone_hz, dot_ticks and
// dash_ticks hold their values from entry again on every way out.
void run_callsign_drill(Session& s);

// The tone and speed of the next callsign, when vary_tone or vary_speed ask
// for them.
void draw_callsign_voice(Session& s);

}  // namespace kv
