// What the KV_SOUND setting asks for: the default audio device (unset or
// empty: the sound server when one answers, else PortAudio's default),
// "pulse" or "portaudio" (that output only), "none" (silent, in real time),
// "wav:PATH" (silent, recorded to PATH), or any other text: the PortAudio
// output device whose name contains it.
#pragma once

#include <string>
#include <string_view>

namespace kv {

struct SoundChoice {
  enum class Kind { kDefaultDevice, kNamedDevice, kSilent, kWav, kPulse, kPortAudio };
  Kind kind = Kind::kDefaultDevice;
  std::string text;  // device name part, or WAV path
  bool operator==(const SoundChoice&) const = default;
};

SoundChoice parse_sound_choice(std::string_view kv_sound);

// Whether `device_name` is the one a named choice means: it contains
// `wanted`, ignoring ASCII case.
bool device_name_matches(std::string_view device_name, std::string_view wanted);

}  // namespace kv
