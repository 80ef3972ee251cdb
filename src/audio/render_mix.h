// Sound added to the rendered tones after they are made (band conditions:
// noise, fading and other stations on top of the wanted signal).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

class RenderMix {
 public:
  virtual ~RenderMix() = default;
  // `out` holds the tones of samples [first_sample, first_sample + frames)
  // in -1..1; the mix replaces them with what is heard, still within -1..1.
  // Called on the thread that renders (an audio callback, say).
  virtual void mix(float* out, size_t frames, int64_t first_sample) = 0;
  // True while the mix makes sound of its own, even through silence. Any thread.
  virtual bool sounding() const = 0;
};

}  // namespace kv
