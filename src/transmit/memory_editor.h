// The memories editor, kv39's option M: shows the eight message memories and
// lets the operator type a new text for any of them ("1".."8"); Enter leaves.
// Changes stay in memory until the menu's G saves them.
#pragma once

#include "core/session.h"

namespace kv {

// Longest text a memory takes from the editor; longer entries are cut.
// Texts read from the settings file are kept whole.
inline constexpr size_t kMemoryMaxChars = 70;

void edit_memories(Session& s);

}  // namespace kv
