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

  // Laying the mix again: an output that renders again samples its device
  // still holds (a tone written where the listener is) needs the mix over
  // the new tones exactly as it was laid over the old. True when the mix
  // can for samples [first_sample, end), `end` being where its last mix()
  // ended; with the rendering excluded, as mix().
  virtual bool can_mix_again(int64_t /*first_sample*/, int64_t /*end*/) const { return false; }
  // Replaces the tones of [first_sample, first_sample + frames) in `out`,
  // ending where the last mix() ended, with what is heard over them: the
  // mix's own sound as it was, and what the tones now make of it.
  virtual void mix_again(float* /*out*/, size_t /*frames*/, int64_t /*first_sample*/) {}
};

}  // namespace kv
