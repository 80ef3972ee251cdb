// The audio device through PortAudio: 48000 Hz mono float32 in buffers of
// 256 frames, rendered by a ToneRenderer on the audio thread. The only user
// of <portaudio.h> is real_audio_device.cc.
#pragma once

#include <memory>
#include <string>

#include "audio/device_tone_output.h"

namespace kv {

// Opens the default output device (`name` empty) or the first output device
// whose name contains `name`. Null, with `error` set for the user, when none
// opens. Probing noise of the sound libraries is kept off stderr. `mix` is
// added to the tones (see ToneRenderer), or null.
std::unique_ptr<DeviceToneOutput> open_portaudio_output(const std::string& name, std::string& error,
                                                        RenderMix* mix = nullptr);

}  // namespace kv
