// The operator's key or paddle as the programs see it: the keyed signal edge
// by edge, each with its time. The keyer behind it runs on a thread of its
// own and drives the sidetone and the key line without the program; the
// program only reads what was keyed, to show it and to score it.
#pragma once

#include <cstdint>
#include <optional>

namespace kv {

// One change of the keyed signal: the keyer's output, or a straight key's
// contact once debounced. at_ns is CLOCK_MONOTONIC nanoseconds in the
// programs, virtual nanoseconds on the fake platform.
struct KeyEdge {
  bool down = false;
  int64_t at_ns = 0;
  bool operator==(const KeyEdge&) const = default;
};

class KeyedInput {
 public:
  virtual ~KeyedInput() = default;
  // Waits at most timeout_ms (0: only looks) for the next edge; nullopt when
  // none came in time. Edges come in order, down and up alternating.
  virtual std::optional<KeyEdge> next_edge(int timeout_ms) = 0;
  // Now, on the clock of the edges' times.
  virtual int64_t now_ns() = 0;
  // The keyer's working speed in words a minute (PARIS), as "+" and "-"
  // change the typed speed.
  virtual void set_wpm(int wpm) = 0;
  // Everything off at once: key line open, PTT down, sidetone silent.
  virtual void release() = 0;
};

}  // namespace kv
