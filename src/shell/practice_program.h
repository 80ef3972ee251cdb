// kv37, the practice program: start-up from the settings file, the main menu
// and its options, restarts. The drills are handed in, so the shell does not
// depend on them.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/ports.h"
#include "core/session.h"

namespace kv {

struct PracticeDrills {
  std::function<void(Session&)> random_series;   // A
  std::function<void(Session&)> callsigns;       // D
  std::function<void(Session&)> word_listening;  // P
  std::function<void(Session&)> qso;             // Q
};

// Runs kv37 until option S; returns the exit status. `table` is the practice
// table (handed in, like the drills, so the shell links without the sounder);
// `folder` holds the settings file. Throws StopError when the settings file
// is missing or short, or cannot be saved.
int run_practice_program(Platform& platform, const PracticeDrills& drills, const MorseTable& table,
                         const std::filesystem::path& folder = ".");

}  // namespace kv
