/*
 * Control calls only queue commands under mu_; the next mix() that gets the lock applies them in
 * order, then works through the scene block by block. Each sample's gain and added value go into
 * the ring laid_ before lay() applies them to the tones through the one limiter. Since they are
 * kept apart from the tones, mix_again() can rewind the limiter and repeat the last stretch over
 * other tones without drawing anything new from the scene.
 */
#include "band/band_mixer.h"

#include <algorithm>

#include "band/band_scene.h"

namespace kv {

// `scene` is filled only for start and `voices` only for callers; the other kinds carry nothing.
struct BandMixer::Command {
  enum class Kind { start, stop, callers, silence } kind;
  std::unique_ptr<BandScene> scene;
  std::vector<BandVoiceSpec> voices;
};

BandMixer::BandMixer() : laid_(kLaid) {
  static_assert((kLaid & (kLaid - 1)) == 0);
}
BandMixer::~BandMixer() = default;

void BandMixer::post(Command command) {
  std::lock_guard lock(mu_);
  pending_.push_back(std::move(command));
}

void BandMixer::start(const BandSetting& setting, int tone_hz, uint64_t seed,
                      std::vector<BandVoiceSpec> qrm) {
  // Built here, so the rendering thread only switches to it.
  auto scene = std::make_unique<BandScene>(setting, tone_hz, seed, std::move(qrm));
  {
    // A start makes what waits before it moot; an output that never renders
    // (no sink) so keeps no more than one scene waiting.
    std::lock_guard lock(mu_);
    pending_.clear();
  }
  post({Command::Kind::start, std::move(scene), {}});
  // Set at once, so sounding() is already true before a mix() has taken the command up.
  sounding_ = true;
}

void BandMixer::stop() {
  post({Command::Kind::stop, nullptr, {}});
}

void BandMixer::add_callers(std::vector<BandVoiceSpec> callers) {
  post({Command::Kind::callers, nullptr, std::move(callers)});
}

void BandMixer::silence_callers() {
  post({Command::Kind::silence, nullptr, {}});
}

void BandMixer::take_commands() {
  {
    // If the program holds the lock, the commands simply wait for the next mix().
    std::unique_lock lock(mu_, std::try_to_lock);
    if (!lock.owns_lock() || pending_.empty()) return;
    taken_.swap(pending_);
  }
  for (Command& c : taken_) {
    switch (c.kind) {
      case Command::Kind::start:
        // The old scene leaves from the level it had reached: one replaced at part 0.4 fades from
        // 0.4, without a jump.
        if (scene_) {
          leaving_ = std::move(scene_);
          leaving_part_ = part_;
        }
        scene_ = std::move(c.scene);
        part_ = 0;
        break;
      case Command::Kind::stop:
        if (scene_) {
          leaving_ = std::move(scene_);
          leaving_part_ = part_;
        }
        break;
      case Command::Kind::callers:
        // With no scene on, the voices are dropped, not kept for a later start.
        if (scene_) scene_->add_callers(std::move(c.voices));
        break;
      case Command::Kind::silence:
        if (scene_) scene_->silence_callers();
        break;
    }
  }
  taken_.clear();
}

void BandMixer::mix(float* out, size_t frames, int64_t first_sample) {
  take_commands();
  // What went before a jump (time skipped unheard) is not there to lay again.
  if (first_sample != laid_to_) laid_from_ = laid_to_ = first_sample;
  constexpr double kStep = 1.0 / kFadeSamples;
  float gain[BandScene::kBlock], added[BandScene::kBlock];
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, BandScene::kBlock);
    if (leaving_) {
      // A scene replaced or stopped fades out first; a new one fades in after it.
      leaving_->lay_block(n, leaving_part_, -kStep, gain, added);
      // A full block outlasts the fade: from part 1, 1 - 256/240 is below 0, so the scene goes,
      // and lay_block() has clamped the last 16 samples to no band.
      leaving_part_ -= kStep * static_cast<double>(n);
      if (leaving_part_ <= 0) leaving_.reset();
    } else if (scene_) {
      scene_->lay_block(n, part_, kStep, gain, added);
      part_ = std::min(1.0, part_ + kStep * static_cast<double>(n));
    } else {
      std::fill(gain, gain + n, 1.0f);
      std::fill(added, added + n, 0.0f);
    }
    for (size_t i = 0; i < n; ++i) {
      Laid& laid = laid_at(first_sample + static_cast<int64_t>(done + i));
      laid.gain = gain[i];
      laid.added = added[i];
    }
    done += n;
  }
  laid_to_ = first_sample + static_cast<int64_t>(frames);
  laid_from_ = std::max(laid_from_, laid_to_ - static_cast<int64_t>(kLaid));
  lay(out, frames, first_sample);
  sounding_ = scene_ != nullptr || leaving_ != nullptr;
}

void BandMixer::mix_again(float* out, size_t frames, int64_t first_sample) {
  if (!can_mix_again(first_sample, first_sample + static_cast<int64_t>(frames))) return;
  // can_mix_again() demands a range ending at laid_to_, so the limiter, rewound here, ends where
  // the next mix() goes on.
  limiter_.envelope = laid_at(first_sample).envelope;
  lay(out, frames, first_sample);
}

void BandMixer::lay(float* out, size_t frames, int64_t first_sample) {
  for (size_t i = 0; i < frames; ++i) {
    Laid& laid = laid_at(first_sample + static_cast<int64_t>(i));
    laid.envelope = limiter_.envelope;
    out[i] = limiter_.limit(static_cast<double>(out[i]) * laid.gain + laid.added);
  }
}

}  // namespace kv
