// The four conversation forms: complete contacts between station 1 (who
// calls CQ) and station 2 (who answers), sentence by sentence.
#pragma once

#include "qso/qso_run.h"

namespace kv {

// Plays form `kind` (1 to 4) from its CQ to its last sentence.
void play_conversation(QsoRun& q, int kind);

void play_form_1(QsoRun& q);  // equipment, power and weather; QSL both ways
void play_form_2(QsoRun& q);  // greetings, QTH and name; QSL routes compared
void play_form_3(QsoRun& q);  // antenna height, weather comment
void play_form_4(QsoRun& q);  // " SAN" and a farewell in the partner's language

}  // namespace kv
