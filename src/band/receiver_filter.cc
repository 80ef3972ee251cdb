#include "band/receiver_filter.h"

#include <cmath>
#include <numbers>

#include "audio/tone_schedule.h"

namespace kv {

namespace {

constexpr double kFs = static_cast<double>(kSampleHz);
constexpr double kLowestEdgeHz = 50;
constexpr double kHighestEdgeHz = 20000;  // well below half the sample rate

double prewarped(double hz) {
  return 2.0 * kFs * std::tan(std::numbers::pi * hz / kFs);
}

// A section with zeros at z = 1 and z = -1 and the pole pair of analog pole `s`.
Biquad section(std::complex<double> s) {
  const std::complex<double> z = (2.0 * kFs + s) / (2.0 * kFs - s);
  Biquad b;
  b.b0 = 1;
  b.b1 = 0;
  b.b2 = -1;
  b.a1 = -2.0 * z.real();
  b.a2 = std::norm(z);
  return b;
}

}  // namespace

std::complex<double> Biquad::response(double hz) const {
  const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi * hz / kFs);
  return (b0 + b1 * w + b2 * w * w) / (1.0 + a1 * w + a2 * w * w);
}

ReceiverFilter::ReceiverFilter(double tone_hz, double bw_hz) {
  low_hz_ = tone_hz - bw_hz / 2;
  if (low_hz_ + bw_hz > kHighestEdgeHz) low_hz_ = kHighestEdgeHz - bw_hz;
  if (low_hz_ < kLowestEdgeHz) low_hz_ = kLowestEdgeHz;
  high_hz_ = low_hz_ + bw_hz;
  const double w1 = prewarped(low_hz_), w2 = prewarped(high_hz_);
  const double b = w2 - w1, w0_sq = w1 * w2;
  // The low-pass prototype's pole e^{j3pi/4} gives the two upper poles of the
  // band-pass through s^2 - p b s + w0^2 = 0; their conjugates come with them.
  const std::complex<double> p = std::polar(1.0, 0.75 * std::numbers::pi);
  const std::complex<double> root = std::sqrt(p * p * b * b - 4.0 * w0_sq);
  stage_[0] = section((p * b + root) / 2.0);
  stage_[1] = section((p * b - root) / 2.0);
  const double centre_hz = kFs / std::numbers::pi * std::atan(std::sqrt(w0_sq) / (2.0 * kFs));
  const double g = 1.0 / std::sqrt(gain_at(centre_hz));
  for (Biquad& s : stage_) {
    s.b0 *= g;
    s.b2 *= g;
  }
  // Noise gain: the energy of the impulse response, which has died away well
  // within a second even for the narrowest filter.
  Biquad probe[2] = {stage_[0], stage_[1]};
  double energy = 0;
  for (int i = 0; i < kSampleHz; ++i) {
    const double y = probe[1].process(probe[0].process(i == 0 ? 1.0 : 0.0));
    energy += y * y;
  }
  noise_gain_ = energy;
}

double ReceiverFilter::gain_at(double hz) const {
  return std::abs(stage_[0].response(hz) * stage_[1].response(hz));
}

}  // namespace kv
