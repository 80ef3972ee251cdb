#include "band/band_mixer.h"

#include <algorithm>

#include "band/band_scene.h"

namespace kv {

struct BandMixer::Command {
  enum class Kind { start, stop, callers, silence } kind;
  std::unique_ptr<BandScene> scene;
  std::vector<BandVoiceSpec> voices;
};

BandMixer::BandMixer() = default;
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
    std::unique_lock lock(mu_, std::try_to_lock);
    if (!lock.owns_lock() || pending_.empty()) return;
    taken_.swap(pending_);
  }
  for (Command& c : taken_) {
    switch (c.kind) {
      case Command::Kind::start:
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
        if (scene_) scene_->add_callers(std::move(c.voices));
        break;
      case Command::Kind::silence:
        if (scene_) scene_->silence_callers();
        break;
    }
  }
  taken_.clear();
}

void BandMixer::mix(float* out, size_t frames, int64_t) {
  take_commands();
  constexpr double kStep = 1.0 / kFadeSamples;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, BandScene::kBlock);
    if (leaving_) {
      // A scene replaced or stopped fades out first; a new one fades in after it.
      leaving_->mix_block(out + done, n, leaving_part_, -kStep);
      leaving_part_ -= kStep * static_cast<double>(n);
      if (leaving_part_ <= 0) leaving_.reset();
    } else if (scene_) {
      scene_->mix_block(out + done, n, part_, kStep);
      part_ = std::min(1.0, part_ + kStep * static_cast<double>(n));
    }
    done += n;
  }
  sounding_ = scene_ != nullptr || leaving_ != nullptr;
}

}  // namespace kv
