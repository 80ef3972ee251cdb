// The pile-up: one DX station works a stream of callers in the quick style of
// a DX operation, then gives its QSL information and signs off.
#pragma once

#include <string>

#include "qso/qso_run.h"

namespace kv {

// One contact: on the first of a pile-up the DX's CQ, then the caller's call,
// the DX's answer, the caller's reply and the DX's ending.
void play_pileup_contact(QsoRun& q);
// After each contact: clears the caller and the per-contact data; when the
// pile-up has just closed, starts a fresh page.
void end_pileup_contact(QsoRun& q);
// The DX copied part of the call and asks for the rest; returns the line the
// DX will send once the caller has repeated it.
std::string partial_call_query(QsoRun& q);

}  // namespace kv
