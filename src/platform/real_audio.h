// The real tone outputs: the audio device through PortAudio, silent output
// paced in real time, and WAV recording. Chosen by the KV_SOUND setting:
// unset (default device), "none", "wav:PATH", or part of a device name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace kv {

// Opens the output `kv_sound` asks for. When the device cannot be opened the
// result is silent real-time output and `notice` says why, for the user.
std::unique_ptr<ToneOutput> open_tone_output(std::string_view kv_sound, std::string& notice);

}  // namespace kv
