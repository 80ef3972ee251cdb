/*
 * Builds generators and one fixed scale from the setting, then renders the band block by block.
 * lay_block() sums noise, crashes and the other stations' voices into sum_, filters that sum and
 * hands it out as `added`; it does not see the wanted signal and only gives a `gain` for it.
 * Random values come from rng_ or from generators forked off it, so repeating a band takes the
 * same seed and the same calls in the same order, with the same block lengths.
 */
#include "band/band_scene.h"

#include <algorithm>
#include <cmath>

#include "band/band_mixer.h"

namespace kv {

namespace {

constexpr double kFs = static_cast<double>(kSampleHz);
constexpr double kFadingHeadroom = 1.8;  // a faded signal's usual peaks
constexpr double kCallerMeanDb = -4;     // callers are drawn around this

double from_db(double db) {
  return std::pow(10.0, db / 20.0);
}

double flutter_hz(BandRandom& rng) {
  return rng.uniform(10, 30);
}

}  // namespace

// fade_step stays 0 until the voice is silenced; then `fade` runs down to 0 and done() lets it go.
struct BandScene::Voice {
  ToneRenderer tones;
  double amplitude = 1;
  std::optional<Fading> qsb, flutter;
  int64_t delay = 0;
  double fade = 1, fade_step = 0;
  bool done() const { return fade <= 0 || (delay <= 0 && tones.idle()); }
};

BandScene::BandScene(const BandSetting& setting, int tone_hz, uint64_t seed,
                     std::vector<BandVoiceSpec> qrm)
    : setting_(setting), rng_(seed), filter_(tone_hz, setting.bw_hz), qrm_(std::move(qrm)) {
  // Makes up for what the filter takes: if it passes 0.04 of the noise power, the input must be 5
  // times stronger in rms.
  const double input_per_output = 1.0 / std::sqrt(filter_.noise_power_gain());
  if (setting_.snr_db) {
    noise_rms_ = kSignalRms * from_db(-*setting_.snr_db);
    noise_input_ = noise_rms_ * input_per_output;
  }
  if (setting_.qrn > 0) crashes_.emplace(rng_.fork(), setting_.qrn, kSignalRms, input_per_output);
  // steady_tones spares only the wanted signal; make_voice() still lets the other stations fade.
  if (setting_.qsb_s > 0 && !setting_.steady_tones)
    wanted_qsb_.emplace(rng_.fork(), 1.0 / setting_.qsb_s);
  if (setting_.flutter && !setting_.steady_tones)
    wanted_flutter_.emplace(rng_.fork(), flutter_hz(rng_));
  if (!setting_.qrm) qrm_.clear();
  qrm_pause_ = static_cast<int64_t>(rng_.uniform(2, 12) * kFs);

  // Room for the wanted signal's peaks, the noise's up to 4.5 sigma and a few
  // times the rms of the other stations; the rare peak beyond that is taken
  // by the limiter.
  const double one_voice = kSignalRms * kSignalRms * std::pow(10.0, kCallerMeanDb / 10.0);
  // Powers add, not amplitudes: with qrm and 5 callers this is 5 * one_voice, or about 2.24 times
  // the rms of one.
  const double voices_power =
      (setting_.qrm ? one_voice : 0) + std::max(0, setting_.callers - 1) * one_voice;
  const bool fades = setting_.qsb_s > 0 || setting_.flutter;
  const double peak = ToneRenderer::kAmplitude * (fades ? kFadingHeadroom : 1.0) +
                      4.5 * noise_rms_ + 2.0 * std::sqrt(voices_power);
  // Only ever scales down: a peak of 1.9 gives 0.5, one of 0.5 gives 1. Aiming at 0.95 keeps the
  // expected peaks under the limiter's 0.98.
  scale_ = std::min(1.0, 0.95 / peak);
}

BandScene::~BandScene() = default;

std::unique_ptr<BandScene::Voice> BandScene::make_voice(BandVoiceSpec spec) {
  auto v = std::make_unique<Voice>();
  for (const ToneRequest& r : spec.requests) v->tones.submit(r);
  v->amplitude = from_db(spec.level_db);
  if (setting_.qsb_s > 0) v->qsb.emplace(rng_.fork(), 1.0 / setting_.qsb_s);
  if (setting_.flutter && spec.flutter) v->flutter.emplace(rng_.fork(), flutter_hz(rng_));
  v->delay = spec.delay_samples;
  return v;
}

void BandScene::add_callers(std::vector<BandVoiceSpec> callers) {
  for (BandVoiceSpec& spec : callers) callers_.push_back(make_voice(std::move(spec)));
}

void BandScene::silence_callers() {
  for (auto& v : callers_) v->fade_step = -1.0 / BandMixer::kFadeSamples;
}

void BandScene::add_voice(Voice& v, double* sum, size_t frames) {
  size_t from = 0;
  if (v.delay > 0) {
    // A delay may end inside a block: with 137 left of 256 frames, the first tone sample lands at
    // sum[137] and only 119 are rendered.
    from = static_cast<size_t>(std::min<int64_t>(v.delay, static_cast<int64_t>(frames)));
    v.delay -= static_cast<int64_t>(from);
    if (from == frames) return;
  }
  const size_t n = frames - from;
  v.tones.render_voice(voice_, n);
  for (size_t i = 0; i < n; ++i) {
    double g = v.amplitude;
    if (v.qsb) g *= v.qsb->next();
    if (v.flutter) g *= v.flutter->next();
    if (v.fade_step != 0) {
      v.fade = std::max(0.0, v.fade + v.fade_step);
      g *= v.fade;
    }
    sum[from + i] += g * voice_[i];
  }
}

void BandScene::next_qrm() {
  if (qrm_.empty()) return;
  qrm_voice_ = make_voice(qrm_[qrm_next_]);
  qrm_next_ = (qrm_next_ + 1) % qrm_.size();
}

void BandScene::lay_block(size_t frames, double band_part, double band_step, float* gain,
                          float* added) {
  frames = std::min(frames, kBlock);
  if (noise_input_ > 0) {
    for (size_t i = 0; i < frames; ++i) sum_[i] = noise_input_ * rng_.white();
  } else {
    std::fill(sum_, sum_ + frames, 0.0);
  }
  if (crashes_)
    for (size_t i = 0; i < frames; ++i) sum_[i] += crashes_->next();
  for (auto& v : callers_) add_voice(*v, sum_, frames);
  std::erase_if(callers_, [](const auto& v) { return v->done(); });
  if (!qrm_.empty()) {
    if (!qrm_voice_) {
      // Counted in whole blocks; a message picked here is first heard in the next block.
      qrm_pause_ -= static_cast<int64_t>(frames);
      if (qrm_pause_ <= 0) next_qrm();
    } else {
      add_voice(*qrm_voice_, sum_, frames);
      if (qrm_voice_->done()) {
        qrm_voice_.reset();
        qrm_pause_ = static_cast<int64_t>(rng_.uniform(3, 20) * kFs);
      }
    }
  }
  for (size_t i = 0; i < frames; ++i) {
    double wanted_gain = 1;
    if (wanted_qsb_) wanted_gain *= wanted_qsb_->next();
    if (wanted_flutter_) wanted_gain *= wanted_flutter_->next();
    // i + 1 makes a block end at band_part + frames * band_step, just where the mixer's next one
    // starts.
    const double p = std::clamp(band_part + band_step * static_cast<double>(i + 1), 0.0, 1.0);
    // Slides from the bare tone to the scaled one: p 0.5 and scale 0.8 give 0.9 when nothing
    // fades.
    gain[i] = static_cast<float>(1.0 - p + p * scale_ * wanted_gain);
    added[i] = static_cast<float>(p * scale_ * filter_.process(sum_[i]));
  }
}

void BandScene::mix_block(float* out, size_t frames, double band_part, double band_step) {
  frames = std::min(frames, kBlock);
  float gain[kBlock], added[kBlock];
  lay_block(frames, band_part, band_step, gain, added);
  for (size_t i = 0; i < frames; ++i)
    out[i] = limiter_.limit(static_cast<double>(out[i]) * gain[i] + added[i]);
}

}  // namespace kv
