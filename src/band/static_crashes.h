// Static crashes (QRN): short bursts of noise from distant lightning, each
// with a sharp attack and a quick decay, often in small clusters, arriving at
// random. Louder and more frequent with the level. The samples are white,
// meant to pass the receiver filter; `scale` sets their size there.
#pragma once

#include <array>
#include <cstdint>

#include "band/band_random.h"

namespace kv {

class StaticCrashes {
 public:
  // level 1..3. `peak_rms` is the rms, after the filter, of a crash at 0 dB
  // (the wanted signal's rms); `input_scale` turns that into input samples.
  StaticCrashes(uint64_t seed, int level, double peak_rms, double input_scale);

  double next();

  // Crashes a second, and their loudness range in dB against the signal.
  static double rate_per_s(int level);
  static double loudest_db(int level);

 private:
  struct Burst {
    double amplitude = 0, envelope = 0, decay = 0;
    int attack_left = 0;
    double attack_step = 0;
  };
  void begin_burst(double db);

  BandRandom rng_;
  int level_;
  double peak_rms_, input_scale_;
  int64_t until_next_ = 0;  // samples to the next crash
  std::array<Burst, 6> bursts_{};
  int active_ = 0;  // bursts sounding, so quiet samples cost nothing
  int echoes_left_ = 0;
  int64_t until_echo_ = 0;
  double echo_db_ = 0;
};

}  // namespace kv
