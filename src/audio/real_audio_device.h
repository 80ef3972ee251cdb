// The audio device as a tone output: PortAudio, 48000 Hz mono float32 in
// buffers of 256 frames, rendered by a ToneRenderer on the audio thread.
// The only user of <portaudio.h> is real_audio_device.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ports.h"
#include "audio/tone_renderer.h"

namespace kv {

class DeviceToneOutput : public ToneOutput {
 public:
  // Opens the default output device (`name` empty) or the first output
  // device whose name contains `name`. Null, with `error` set for the user,
  // when none opens. Probing noise of the sound libraries is kept off stderr.
  static std::unique_ptr<DeviceToneOutput> open(const std::string& name, std::string& error);

  // True once the device has stopped playing (an error, a stall, unplugged,
  // or it would not open again after release()); failure() says why. From
  // then on every call returns at once.
  virtual bool failed() const = 0;
  virtual std::string failure() const = 0;
  // When the first sample of the latest request left the device, by
  // PortAudio's output time, on the steady clock in ns; 0 until it has been
  // rendered. For measuring latency.
  virtual int64_t last_start_output_ns() const = 0;
  // What was queued when the device failed, to carry on without it.
  virtual ToneRenderer take_renderer() = 0;
};

}  // namespace kv
