// An audio device as a tone output (PortAudio, or the sound server through
// libpulse): what the fallback to silence needs to know of it.
#pragma once

#include <cstdint>
#include <string>

#include "audio/live_key.h"
#include "audio/tone_renderer.h"
#include "platform/ports.h"

namespace kv {

class DeviceToneOutput : public ToneOutput {
 public:
  // True once the device has stopped playing (an error, a stall, unplugged,
  // or it would not open again after release()); failure() says why. From
  // then on every call returns at once.
  virtual bool failed() const = 0;
  virtual std::string failure() const = 0;
  // When the first sample of the latest request left the device, by the
  // device's own output time, on the steady clock in ns; 0 until it has been
  // rendered.
  virtual int64_t last_start_output_ns() const = 0;
  // What was queued when the device failed, to carry on without it.
  virtual ToneRenderer take_renderer() = 0;
  // Mixes `key`'s tone into what the device plays until detached (null);
  // `key` outlives that. While attached the device keeps playing through
  // silence, so that a key-down is heard in the next buffer.
  virtual void attach_live(LiveKey* key) = 0;
};

}  // namespace kv
