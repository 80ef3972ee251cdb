// Builds the real platform and runs a program on it: terminal, audio as
// KV_SOUND says, system clock and launcher. A StopError or any other failure
// restores the terminal first, then its message is printed and the exit
// status is 1. `mix`, when given, is added to every tone the program plays
// (see open_tone_output).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/render_mix.h"
#include "platform/ports.h"

namespace kv {

using ProgramBody = std::function<int(Platform&, const std::vector<std::string>& args)>;

// A program that makes no sound (`sound` false) opens no sound output: its tones are
// silent and it has nothing to tell about a sound device.
int run_program(int argc, char** argv, const ProgramBody& body, RenderMix* mix = nullptr,
                bool sound = true);

}  // namespace kv
