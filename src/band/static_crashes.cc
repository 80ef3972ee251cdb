/*
 * Makes the crashes sample by sample: next() counts down to the next crash or echo, begin_burst()
 * gives it a free slot, and the summed envelopes scale one shared white noise draw. Waits, levels
 * and noise come from one generator, so the order of the draws is part of what a seed reproduces.
 */
#include "band/static_crashes.h"

#include <cmath>

#include "audio/tone_schedule.h"

namespace kv {

namespace {

constexpr double kFs = static_cast<double>(kSampleHz);

int64_t exponential_samples(BandRandom& rng, double rate_per_s) {
  // Exponential waits make the crashes independent of each other: at 0.4 a second the mean is 2.5
  // s. The added 1 keeps a wait from being zero samples.
  return static_cast<int64_t>(-std::log(1.0 - rng.uniform()) / rate_per_s * kFs) + 1;
}

}  // namespace

double StaticCrashes::rate_per_s(int level) {
  return level <= 1 ? 0.4 : level == 2 ? 1.0 : 2.5;
}
double StaticCrashes::loudest_db(int level) {
  return level <= 1 ? -2 : level == 2 ? 4 : 9;
}

StaticCrashes::StaticCrashes(uint64_t seed, int level, double peak_rms, double input_scale)
    : rng_(seed), level_(level), peak_rms_(peak_rms), input_scale_(input_scale) {
  until_next_ = exponential_samples(rng_, rate_per_s(level_));
}

void StaticCrashes::begin_burst(double db) {
  for (Burst& b : bursts_) {
    // A new burst has envelope 0 until its attack runs, so the attack counter must also mark the
    // slot as taken. With all six taken, the crash is dropped.
    if (b.envelope > 1e-4 || b.attack_left > 0) continue;
    b.amplitude = peak_rms_ * input_scale_ * std::pow(10.0, db / 20.0);
    b.envelope = 0;
    b.attack_left = static_cast<int>(rng_.uniform(0.2e-3, 1.5e-3) * kFs) + 1;
    b.attack_step = 1.0 / b.attack_left;
    b.decay = std::exp(-1.0 / (rng_.uniform(3e-3, 30e-3) * kFs));
    ++active_;
    return;
  }
}

double StaticCrashes::next() {
  if (--until_next_ <= 0) {
    until_next_ = exponential_samples(rng_, rate_per_s(level_));
    // Loudness spreads over 12 dB below the level's top: -3 to 9 dB at level 3.
    const double top = loudest_db(level_);
    const double db = rng_.uniform(top - 12, top);
    begin_burst(db);
    // Lightning often strikes in strokes a few tens of milliseconds apart.
    if (rng_.chance(0.35)) {
      echoes_left_ = rng_.whole(1, 3);
      echo_db_ = db;
      until_echo_ = static_cast<int64_t>(rng_.uniform(0.02, 0.12) * kFs);
    }
  }
  if (echoes_left_ > 0 && --until_echo_ <= 0) {
    --echoes_left_;
    echo_db_ -= rng_.uniform(2, 8);
    begin_burst(echo_db_);
    until_echo_ = static_cast<int64_t>(rng_.uniform(0.02, 0.12) * kFs);
  }
  if (active_ == 0) return 0.0;
  double sum = 0;
  int active = 0;
  for (Burst& b : bursts_) {
    if (b.attack_left > 0) {
      b.envelope += b.attack_step;
      --b.attack_left;
    } else if (b.envelope > 1e-4) {
      b.envelope *= b.decay;
    } else {
      continue;
    }
    ++active;
    sum += b.amplitude * b.envelope;
  }
  active_ = active;
  return sum * rng_.white();
}

}  // namespace kv
