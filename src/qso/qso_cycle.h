// One cycle of the QSO simulator: a cast, the choice of what it plays, the
// conversation or pile-up contact, and what follows it.
#pragma once

#include "qso/qso_run.h"

namespace kv {

// Draws the cast, starting the cycle again as often as make_cast asks;
// "POR FAVOR ESPERE" shows on row 60 meanwhile unless a pile-up goes on.
void draw_cast(QsoRun& q);
// Sets qso_kind from listen_mode: 1 forms 1-4, 2 forms or a pile-up (a
// pile-up then runs to its end), 4 pile-ups only. Other values (only from a
// damaged file) play all kinds, as 2 does.
void choose_kind(QsoRun& q);
// A whole cycle; throws LeaveSimulator on Escape.
void play_cycle(QsoRun& q);
// The simulator on a prepared run (run_qso_simulator builds one): saves the
// voice settings, plays cycles until Escape, puts the voice settings back.
void run_simulator(QsoRun& q);

}  // namespace kv
