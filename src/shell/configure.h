// kv37's configuration screen (menu option C): a summary of the settings and
// one prompt after another, pass after pass, until Escape at a single-key
// prompt. Changes take effect in memory at once; nothing is saved here.
#pragma once

#include "core/session.h"

namespace kv {

void configure(Session& s);

// The summary block on rows 3-17 of the 80x25 screen; clears the prompt rows
// 20-21 and leaves the cursor at row 19, column 1, colour 2.
void show_settings_summary(Session& s);

}  // namespace kv
