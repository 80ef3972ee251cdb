// What a band sounds like while it is on: the generators, the filter and the
// other stations' voices, rendered block by block. Used by BandMixer on the
// rendering thread; apart so that tests can drive it directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/tone_renderer.h"
#include "band/band_random.h"
#include "band/band_setting.h"
#include "band/fading.h"
#include "band/receiver_filter.h"
#include "band/static_crashes.h"

namespace kv {

struct BandVoiceSpec;

// Keeps every sample within kCeiling: the rare peak beyond it is taken down,
// and the gain comes back over about 260 ms.
struct PeakLimiter {
  static constexpr double kCeiling = 0.98;
  static constexpr double kRelease = 0.99992;
  double envelope = 0;
  float limit(double y) {
    envelope = std::max(std::abs(y), envelope * kRelease);
    if (envelope > kCeiling) y *= kCeiling / envelope;
    return static_cast<float>(y);
  }
};

class BandScene {
 public:
  static constexpr size_t kBlock = 256;
  // The wanted signal's rms on a tone.
  static constexpr double kSignalRms = ToneRenderer::kAmplitude / 1.4142135623730951;

  BandScene(const BandSetting& setting, int tone_hz, uint64_t seed, std::vector<BandVoiceSpec> qrm);
  ~BandScene();

  // What the band makes of the next samples (at most kBlock): each is heard
  // as its tone times `gain` plus `added`, before the limiter. `band_part`
  // (0..1) is how much of the band is heard; at 0 the tones pass unchanged.
  void lay_block(size_t frames, double band_part, double band_step, float* gain, float* added);
  // The same laid over the tones in `out`, through the scene's own limiter.
  void mix_block(float* out, size_t frames, double band_part, double band_step);

  void add_callers(std::vector<BandVoiceSpec> callers);
  void silence_callers();

  // The fixed scale of the whole mix, 1 when there is room for everything.
  double scale() const { return scale_; }
  double noise_rms() const { return noise_rms_; }
  const ReceiverFilter& filter() const { return filter_; }

 private:
  struct Voice;
  std::unique_ptr<Voice> make_voice(BandVoiceSpec spec);
  void add_voice(Voice& v, double* sum, size_t frames);
  void next_qrm();

  BandSetting setting_;
  BandRandom rng_;
  ReceiverFilter filter_;
  double noise_rms_ = 0;    // after the filter
  double noise_input_ = 0;  // white noise at the input giving noise_rms_
  double scale_ = 1;
  std::optional<StaticCrashes> crashes_;
  std::optional<Fading> wanted_qsb_, wanted_flutter_;
  std::vector<std::unique_ptr<Voice>> callers_;
  std::vector<BandVoiceSpec> qrm_;
  size_t qrm_next_ = 0;
  std::unique_ptr<Voice> qrm_voice_;
  int64_t qrm_pause_ = 0;  // samples until the next qrm message
  PeakLimiter limiter_;
  double sum_[kBlock] = {};
  float voice_[kBlock] = {};
};

}  // namespace kv
