#include "shell/practice_program.h"

#include "shell/main_menu.h"
#include "core/settings_file.h"

namespace kv {

int run_practice_program(Platform& platform, const PracticeDrills& drills, const MorseTable& table,
                         const std::filesystem::path& folder) {
  for (;;) {
    // A restart discards everything: a new console (keys, Caps Lock, screen)
    // and a new session whose every value is zero until the file is read.
    Console console(platform);
    Session session(console, table);
    session.folder = folder;
    session.settings = load_settings(platform.files, folder);
    if (main_menu(session, drills) == MenuExit::end) return 0;
  }
}

}  // namespace kv
