// Somewhere rendered samples go besides the speaker (a WAV recording).
#pragma once

#include <cstddef>

namespace kv {

class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // 48 kHz mono samples in -1..1, in the order they would be heard.
  virtual void write(const float* samples, size_t count) = 0;
  // Lets go of the destination while a child program uses it, and takes it
  // back afterwards, continuing after what the child added.
  virtual void release() = 0;
  virtual void reacquire() = 0;
};

}  // namespace kv
