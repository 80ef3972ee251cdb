#include "shell/practice_program.h"

#include "core/settings_file.h"
#include "drills/callsign_drill.h"
#include "drills/random_series.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "qso/qso_simulator.h"
#include "shell/main_menu.h"

namespace kv {

PracticeDrills suite_drills() {
  return {run_random_series, run_callsign_drill, run_word_listening, run_qso_simulator};
}

int run_practice_program(Platform& platform, const std::filesystem::path& folder) {
  return run_practice_program(platform, suite_drills(), practice_table(), folder);
}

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
