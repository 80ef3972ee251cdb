// Band conditions laid over the rendered tones: noise and static crashes
// through the receiver filter, other stations (each a voice of its own,
// shaped like the wanted one) through it too, and fading of the wanted
// signal, which itself is not filtered. The whole mix is scaled, never
// clipped, to stay within -1..1.
//
// Control calls (start, stop, voices) come from the program's thread; mix()
// runs on the rendering thread and takes them up at its next call without
// ever waiting for the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/render_mix.h"
#include "audio/tone_renderer.h"
#include "band/band_scene.h"
#include "band/band_setting.h"

namespace kv {

// Another station: what it sends (tones at its own pitch and speed), how
// strong it is against the wanted signal, whether it flutters, and when it
// begins after it is handed over.
struct BandVoiceSpec {
  std::vector<ToneRequest> requests;
  double level_db = 0;
  bool flutter = false;
  int64_t delay_samples = 0;
};

class BandMixer final : public RenderMix {
 public:
  static constexpr int64_t kFadeSamples = 240;  // 5 ms in and out

  BandMixer();
  ~BandMixer() override;

  // Band conditions begin (fading in) for a wanted signal at tone_hz, drawn
  // from `seed`. `qrm` are the messages other stations send now and then
  // when the setting asks for qrm, taken in turn.
  void start(const BandSetting& setting, int tone_hz, uint64_t seed,
             std::vector<BandVoiceSpec> qrm = {});
  // Everything fades out; the tones are then exactly as without a band.
  void stop();
  // Voices that begin now (the other callers of a pile-up).
  void add_callers(std::vector<BandVoiceSpec> callers);
  // Those voices fall silent (fading out).
  void silence_callers();

  void mix(float* out, size_t frames, int64_t first_sample) override;
  bool sounding() const override { return sounding_.load(std::memory_order_relaxed); }
  bool can_mix_again(int64_t first_sample, int64_t end) const override {
    return end == laid_to_ && first_sample >= laid_from_ && first_sample <= end;
  }
  void mix_again(float* out, size_t frames, int64_t first_sample) override;

 private:
  struct Command;
  void post(Command command);
  void take_commands();

  std::mutex mu_;  // guards pending_
  std::vector<Command> pending_;
  std::vector<Command> taken_;          // rendering thread only
  std::unique_ptr<BandScene> scene_;    // rendering thread only
  std::unique_ptr<BandScene> leaving_;  // fading out; rendering thread only
  double part_ = 0, leaving_part_ = 0;  // how much of each is heard, 0..1
  std::atomic<bool> sounding_{false};

  // What was laid over each of the last samples mixed, by sample modulo
  // their number, to lay it again over other tones (rendering thread only):
  // the sample is heard as tone * gain + added, through the limiter, whose
  // envelope before it is kept too.
  struct Laid {
    float gain = 1, added = 0;
    double envelope = 0;
  };
  static constexpr size_t kLaid = 32768;  // more than an output renders again
  std::vector<Laid> laid_;
  Laid& laid_at(int64_t sample) { return laid_[static_cast<size_t>(sample) & (kLaid - 1)]; }
  // Lays what is kept for [first_sample, +frames) over the tones in `out`,
  // through the limiter from where it stands.
  void lay(float* out, size_t frames, int64_t first_sample);
  int64_t laid_from_ = 0, laid_to_ = 0;  // the samples whose Laid is kept
  PeakLimiter limiter_;                  // over the whole mix, whichever scene
};

}  // namespace kv
