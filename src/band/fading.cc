#include "band/fading.h"

#include <cmath>
#include <numbers>

namespace kv {

namespace {

constexpr double kControlHz = 1000;

// Above kKnee the envelope bends towards kCeiling instead of growing on.
double held(double m) {
  constexpr double kKnee = 1.6, kCeiling = 2.5;
  if (m <= kKnee) return m;
  return kKnee + (kCeiling - kKnee) * std::tanh((m - kKnee) / (kCeiling - kKnee));
}

}  // namespace

Fading::Fading(uint64_t seed, double bandwidth_hz) : rng_(seed) {
  // Three one-pole stages are 3 dB down at the bandwidth when each is at
  // bandwidth / sqrt(2^(1/3) - 1).
  const double stage_hz = bandwidth_hz / std::sqrt(std::cbrt(2.0) - 1.0);
  pole_ = std::exp(-2.0 * std::numbers::pi * stage_hz / kControlHz);
  // Each of I and Q has the power of the impulse response's energy.
  double h[kStages] = {}, energy = 0;
  const int span = static_cast<int>(40.0 / (1.0 - pole_)) + 100;
  for (int n = 0; n < span; ++n) {
    double x = n == 0 ? 1.0 : 0.0;
    for (double& s : h) x = s = pole_ * s + (1.0 - pole_) * x;
    energy += x * x;
  }
  norm_ = 1.0 / std::sqrt(2.0 * energy);
  // Run in from rest to the steady state.
  for (int n = 0; n < span; ++n) envelope();
  gain_ = envelope();
}

double Fading::envelope() {
  double i = rng_.gaussian(), q = rng_.gaussian();
  for (int k = 0; k < kStages; ++k) {
    i = i_[k] = pole_ * i_[k] + (1.0 - pole_) * i;
    q = q_[k] = pole_ * q_[k] + (1.0 - pole_) * q;
  }
  return held(std::hypot(i, q) * norm_);
}

void Fading::step() {
  const double target = envelope();
  slope_ = (target - gain_) / kStepSamples;
  left_ = kStepSamples;
}

}  // namespace kv
