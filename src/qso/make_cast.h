// Invents the cast of a cycle: callsigns, places, language groups, portable
// operation, equipment, powers, reports, names, weather, remarks, greetings
// and, when the settings ask for it, a tone and a speed for each station.
#pragma once

#include "qso/qso_run.h"

namespace kv {

enum class CastStep {
  restart,  // the cycle starts again (one more callsign, a tone out of range, a duplicate)
  done,     // the cast is complete
};

// One pass of the cast: tones and speeds, then the next missing callsign.
// Returns `restart` until the four callsigns exist and no retry is needed;
// then draws everything else and returns `done`. A duplicate station or
// manager call starts a fresh page. Throws LeaveSimulator on Escape during
// the speed draw. Reads dx_on_air and the kind of the previous cycle.
CastStep make_cast(QsoRun& q);

}  // namespace kv
