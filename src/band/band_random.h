// The band's own seeded generator (splitmix64), apart from the drills' one
// so that band events never change what the drills draw.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace kv {

class BandRandom {
 public:
  explicit BandRandom(uint64_t seed = 0) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  // A whole number from low to high inclusive.
  int whole(int low, int high) {
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
  }
  bool chance(double p) { return uniform() < p; }
  // Standard normal (Box-Muller, the second value kept for the next call).
  double gaussian() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double u = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
    const double r = std::sqrt(-2.0 * std::log(u));
    const double a = 2.0 * std::numbers::pi * uniform();
    spare_ = r * std::sin(a);
    has_spare_ = true;
    return r * std::cos(a);
  }
  // White noise of unit power, uniform: cheaper than gaussian() and, once a
  // filter has summed many samples, as Gaussian.
  double white() {
    return (static_cast<double>(next() >> 11) * 0x1.0p-53 - 0.5) * 3.4641016151377544;
  }
  // A seed for a generator of its own (a voice, a process).
  uint64_t fork() { return next(); }

 private:
  uint64_t state_;
  double spare_ = 0;
  bool has_spare_ = false;
};

}  // namespace kv
