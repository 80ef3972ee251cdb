// Menu option P: endless places and words from the vocabulary tables, half
// of them spelled backwards, four to a row, until Escape.
#pragma once

#include <string>

#include "core/session.h"

namespace kv {

// Runs until Escape is read between two characters. Changes no setting.
void run_word_listening(Session& s);

// The next word of the drill: seed_random(), then source and reversal each
// uniform(0..1), then a place of prefix row uniform(1..700) (source 0) or
// word row uniform(1..450) (source 1), reversed when drawn so.
std::string draw_listening_word(Session& s);

}  // namespace kv
