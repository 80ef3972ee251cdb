// The sound server (PulseAudio, or PipeWire through pipewire-pulse) as a tone
// output, through libpulse's asynchronous API: 48000 Hz mono float32 on the
// server's default sink, with a few milliseconds of buffer, rendered by a
// ToneRenderer in libpulse's write callback. The only user of <pulse/...> is
// real_pulse_output.cc.
#pragma once

#include <memory>
#include <string>

#include "audio/device_tone_output.h"

namespace kv {

// Connects to the sound server the environment names (never starting one)
// and opens a playback stream. Null, with `error` set for the user, when
// none opens; `server_answered` says whether a server answered at all.
// `mix` is added to the tones (see ToneRenderer), or null.
std::unique_ptr<DeviceToneOutput> open_pulse_output(std::string& error, bool& server_answered,
                                                    RenderMix* mix = nullptr);

}  // namespace kv
