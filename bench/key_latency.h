// A key's latency to sound on the real tone output, for the benchmarks that
// run a program's own code in process: keys given at random moments, each
// once the sending before it has been heard, and from each key's read to the
// moment its first sample leaves the device, as the output reports it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/real_audio.h"
#include "platform/console.h"

namespace kv::bench {

// Waits for the output to report when the latest request's first sample left
// (0 if it does not within half a second).
int64_t output_time(const RealToneOutput& real);

struct KeyPacing {
  int keys = 0;           // how many, then Escape
  unsigned seed = 0;      // of the random spread
  int64_t heard_ns = 0;   // after a key's read, more than its sending takes
  int64_t spread_ns = 0;  // and a random share of this
  std::string key;        // what the keyboard gives each time
};

// Runs `program` on a platform of in-memory screen and files, the system's
// clock, `real` for its tones and a keyboard paced by `pacing`; the
// latencies in ms, one a key whose first tone's output time was reported.
std::vector<double> key_to_sound_latency(RealToneOutput& real, const KeyPacing& pacing,
                                         const std::function<void(Console&)>& program);

// The median and 99th percentile of `ms` against 8 and 12 ms, or why they are
// missing when fewer than `wanted` were measured.
void report_latency(const std::string& name, const std::vector<double>& ms, size_t wanted);

}  // namespace kv::bench
