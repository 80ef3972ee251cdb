// kv39, the transmission module: start-up from the settings file, the
// function keys, the menu (E keyboard sending, G save, M memories, R restart,
// S leave, T text file) with its running clock. Every tone is 500 Hz.
#pragma once

#include <filesystem>

#include "platform/console.h"
#include "platform/ports.h"

namespace kv {

// F1-F8 deliver "j".."q" (the memories), F9-F12 "r".."u" (AR, KN, SK, BT).
void program_function_keys(Console& console);

// Runs kv39 until option S; returns the exit status. The settings file and
// the text files are taken from `folder`. Throws StopError when the settings
// file is missing or short, or cannot be saved.
int run_transmit_program(Platform& platform, const std::filesystem::path& folder = ".");
// The same on a console the caller keeps (tests read its screen).
int run_transmit_program(Console& console, const std::filesystem::path& folder = ".");

}  // namespace kv
