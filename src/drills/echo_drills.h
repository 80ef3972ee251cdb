// Drills A, D and P in echo practice (KV_COPY=eco): the drill's own items and
// pages, each item sounded and sent back with the key (see echo_round.h).
// Each runs until Escape, shows the summary with the fist until a key and
// returns to the menu. Without a key (null), the drill runs as copy practice
// (KV_COPY=1) instead.
#pragma once

#include "copy/copy_practice.h"
#include "core/session.h"
#include "paddle/key_input.h"

namespace kv {

void run_random_series_echo(Session& s, const CopyPractice& practice, KeyedInput* key);
void run_callsign_drill_echo(Session& s, const CopyPractice& practice, KeyedInput* key);
void run_word_listening_echo(Session& s, const CopyPractice& practice, KeyedInput* key);

// The notice for KV_COPY=eco when no key can be used.
std::string echo_without_key_notice();

}  // namespace kv
