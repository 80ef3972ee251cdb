// The receiver's CW filter: a 4th-order Butterworth band-pass (two cascaded
// biquads from the bilinear transform with pre-warped edges), so its -3 dB
// points fall exactly bw_hz apart around the tone at 48 kHz.
#pragma once

#include <complex>

namespace kv {

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;  // transposed direct form II state

  double process(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  std::complex<double> response(double hz) const;
};

class ReceiverFilter {
 public:
  // Pass band [low, low + bw_hz]: centred on tone_hz, or starting at 50 Hz
  // (ending at 20 kHz) when the tone is too low (too high) for that.
  ReceiverFilter(double tone_hz, double bw_hz);

  double process(double x) { return stage_[1].process(stage_[0].process(x)); }
  // Gain at `hz` (1 at the centre of the pass band).
  double gain_at(double hz) const;
  // Output power for white noise of unit power at the input.
  double noise_power_gain() const { return noise_gain_; }
  double low_hz() const { return low_hz_; }
  double high_hz() const { return high_hz_; }

 private:
  Biquad stage_[2];
  double low_hz_, high_hz_;
  double noise_gain_ = 0;
};

}  // namespace kv
