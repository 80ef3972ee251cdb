/*
 * Sorts the setting's text into a kind plus its argument by exact, case-sensitive comparison, and
 * looks for a wanted part in device names.
 */
#include "audio/sound_choice.h"

#include <algorithm>
#include <cctype>

namespace kv {

SoundChoice parse_sound_choice(std::string_view kv_sound) {
  using Kind = SoundChoice::Kind;
  if (kv_sound.empty()) return {Kind::kDefaultDevice, ""};
  if (kv_sound == "none") return {Kind::kSilent, ""};
  if (kv_sound == "pulse") return {Kind::kPulse, ""};
  if (kv_sound == "portaudio") return {Kind::kPortAudio, ""};
  if (kv_sound.starts_with("wav:")) {
    std::string path(kv_sound.substr(4));
    // "wav:" alone names no file: silent, as close as it gets.
    if (path.empty()) return {Kind::kSilent, ""};
    return {Kind::kWav, path};
  }
  // Near misses of the keywords land here too: "Pulse" becomes a device name.
  return {Kind::kNamedDevice, std::string(kv_sound)};
}

bool device_name_matches(std::string_view device_name, std::string_view wanted) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  auto lower = [](unsigned char c) { return std::tolower(c); };
  auto it = std::search(
      device_name.begin(), device_name.end(), wanted.begin(), wanted.end(), [&](char a, char b) {
        return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
      });
  // An empty `wanted` is found at the start, so every name but an empty one matches.
  return it != device_name.end();
}

}  // namespace kv
