// kv37's main menu: the ten options on the framed 80x30 screen, the running
// clock on row 2, and the dispatch to drills, configuration, saving and the
// two sibling programs.
#pragma once

#include <string>

#include "core/session.h"
#include "shell/practice_program.h"

namespace kv {

enum class MenuExit { restart, end };

// Draws the menu afresh: frame, title, options, dedication, credit; Caps Lock on.
void draw_main_menu(Session& s);

// Runs the menu until R (restart from the file) or S (end). Keys wait at
// most 50 ms between clock refreshes. Throws StopError when G cannot save.
MenuExit main_menu(Session& s, const PracticeDrills& drills);

// Runs a sibling program ("kv39", "kv37hlp"); when it cannot start or ends
// with an error, says so on the screen until a key is pressed.
void run_sibling(Session& s, const std::string& program);

}  // namespace kv
