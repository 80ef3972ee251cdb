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
  // The energy of the cascade's impulse response, sum over n of
  // ((1 - a)^3 C(n + 2, 2) a^n)^2, is the power each of I and Q has.
  const double a = pole_, a2 = a * a;
  const double energy = std::pow(1.0 - a, 6) * (1.0 + 4.0 * a2 + a2 * a2) / std::pow(1.0 - a2, 5);
  norm_ = 1.0 / std::sqrt(2.0 * energy);
  // Slow stages follow one another closely: starting each from one draw at
  // the output's spread puts the process in its steady state at once, with
  // no run-in to wait for (this may run on an audio thread).
  const double spread = std::sqrt(energy);
  const double i0 = spread * rng_.gaussian(), q0 = spread * rng_.gaussian();
  for (int k = 0; k < kStages; ++k) {
    i_[k] = i0;
    q_[k] = q0;
  }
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
