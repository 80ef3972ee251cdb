// kv37, the practice program: start-up from the settings file, the main menu
// and its options, restarts.
#pragma once

#include <filesystem>
#include <functional>

#include "core/session.h"
#include "platform/ports.h"

namespace kv {

// The drills the main menu starts: the suite's own (suite_drills()), or
// stand-ins a test hands in to see what each was given.
struct PracticeDrills {
  std::function<void(Session&)> random_series;   // A
  std::function<void(Session&)> callsigns;       // D
  std::function<void(Session&)> word_listening;  // P
  std::function<void(Session&)> qso;             // Q
};

PracticeDrills suite_drills();

// Runs kv37 until option S with the suite's drills and the practice table;
// returns the exit status. `folder` holds the settings file. Throws StopError
// when the settings file is missing or short, or cannot be saved.
int run_practice_program(Platform& platform, const std::filesystem::path& folder = ".");
// The same with other drills or another table.
int run_practice_program(Platform& platform, const PracticeDrills& drills, const MorseTable& table,
                         const std::filesystem::path& folder = ".");

}  // namespace kv
