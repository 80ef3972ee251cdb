// The real tone outputs: the sound server through libpulse or the audio
// device through PortAudio, silent output paced in real time, and WAV
// recording. Chosen by the KV_SOUND setting: unset (the sound server when one
// answers, else PortAudio's default device), "pulse", "portaudio", "none",
// "wav:PATH", or part of a PortAudio device name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "audio/render_mix.h"
#include "platform/ports.h"

namespace kv {

class RealToneOutput : public ToneOutput {
 public:
  // Where to tell the user, once, that sound was lost while playing (the
  // device failed or vanished; output goes on silently in real time), and
  // that it came back. Called only from within sound(), drain() and
  // reacquire(), or right away here when such news is waiting.
  virtual void set_notice(std::function<void(std::string_view)> notice) = 0;
  // When the first sample of the latest request left the audio device, by
  // the device's output time, on the steady clock in ns; 0 until then, and
  // always 0 without a device.
  virtual int64_t last_start_output_ns() const { return 0; }
};

// Opens the output `kv_sound` asks for. When the device (or the WAV file)
// cannot be opened the result is silent real-time output and `notice` says
// why, for the user; otherwise `notice` is empty. A device that is lost, or
// never opened, is tried again every 2 s, and the sound comes back.
//
// With "wav:PATH" the first program of a session creates PATH and marks the
// environment so that the child programs it starts append to it.
//
// `mix` (band conditions, say) is added to the tones from the start, on
// every device the output plays on; it must outlive the output.
std::unique_ptr<RealToneOutput> open_tone_output(std::string_view kv_sound, std::string& notice,
                                                 RenderMix* mix = nullptr);

}  // namespace kv
