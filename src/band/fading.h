// A station's fading as propagation makes it: the envelope of a complex
// Gaussian process whose spectrum is limited to a Doppler bandwidth (Rayleigh
// fading). Slow for QSB (a bandwidth of 1 / period), fast and rough for
// auroral flutter (10-30 Hz).
#pragma once

#include <cstdint>

#include "band/band_random.h"

namespace kv {

class Fading {
 public:
  // Mean power 1. The process starts in its steady state, not from a fade,
  // and costs no more to make than to run a step.
  Fading(uint64_t seed, double bandwidth_hz);

  // The envelope gain for the next 48 kHz sample, softly held below about
  // 2.5 so that a rare peak cannot take the mix out of range.
  double next() {
    if (left_ == 0) step();
    --left_;
    gain_ += slope_;
    return gain_;
  }

 private:
  static constexpr int kStages = 3;
  static constexpr int kStepSamples = 48;  // the process runs at 1 kHz, interpolated

  void step();
  double envelope();  // of the process advanced by one 1 kHz step

  BandRandom rng_;
  double pole_ = 0;  // of each one-pole low-pass stage
  double norm_ = 1;  // makes the mean power 1
  double i_[kStages] = {}, q_[kStages] = {};
  double gain_ = 1, slope_ = 0;
  int left_ = 0;
};

}  // namespace kv
