// Menu option Q of kv37: endless simulated contacts and pile-ups between
// invented stations, each in its own colour and, when the settings ask for
// it, its own tone and speed.
#pragma once

#include "core/session.h"

namespace kv {

// Runs until Escape is read; tone_hz, dot_ticks and dash_ticks then hold
// their values from entry again.
void run_qso_simulator(Session& s);

}  // namespace kv
