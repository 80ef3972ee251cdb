// Keyboard sending, kv39's option E: every key typed is keyed at once at the
// working speed and echoed; F1-F8 (delivering "j".."q") send the memories,
// F9-F12 ("r".."u") the prosigns AR, KN, SK, BT; "+" and "-" change the speed;
// Enter sends the hyphen; Escape cuts a memory, or leaves when none is sent.
#pragma once

#include <string>

#include "core/session.h"

namespace kv {

// Runs until Escape is pressed while no memory is being sent.
void keyboard_sending(Session& s);

// The prosign function-key letters as the transmission table keys them:
// "r" AR "!", "s" KN "$", "t" SK "%"; anything else unchanged ("u" is BT).
std::string prosign_key(std::string key);

}  // namespace kv
