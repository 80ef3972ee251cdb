#include "audio/real_audio.h"

#include <cstdlib>

#include "audio/paced_tone_output.h"
#include "audio/real_audio_device.h"
#include "audio/sound_choice.h"
#include "audio/wav_writer.h"

namespace kv {

namespace {

// Set by the program that started a WAV recording, for its children: they
// append to the file it names instead of starting it over.
constexpr const char* kWavSessionVar = "KV_SOUND_WAV_SESSION";

std::string silent_notice(const std::string& why) {
  return "Sin sonido: " + why +
         ". El programa sigue en silencio (KV_SOUND elige otra salida de sonido).";
}

// The device while it plays; silent real-time output once it fails.
class RealOutput final : public RealToneOutput {
 public:
  RealOutput(std::unique_ptr<DeviceToneOutput> device, std::unique_ptr<WavWriter> wav)
      : device_(std::move(device)), wav_(std::move(wav)) {
    if (!device_) paced_ = std::make_unique<PacedToneOutput>(clock_, wav_.get());
  }
  ~RealOutput() override {
    paced_.reset();  // writes the recording up to now while the file is open
  }

  void set_notice(std::function<void(std::string_view)> notice) override {
    notice_ = std::move(notice);
    deliver();
  }

  void sound(const ToneRequest& request) override {
    if (device_)
      device_->sound(request);
    else
      paced_->sound(request);
    check();
  }
  void drain() override {
    if (device_)
      device_->drain();
    else
      paced_->drain();
    check();
  }
  void release() override {
    if (device_)
      device_->release();
    else
      paced_->release();
  }
  void reacquire() override {
    if (device_)
      device_->reacquire();
    else
      paced_->reacquire();
    check();
  }

  int64_t last_start_output_ns() const override {
    return device_ ? device_->last_start_output_ns() : 0;
  }

  // Silence from the start: the user has been told already.
  void told() { told_ = true; }

 private:
  void check() {
    if (wav_ && wav_->failed() && !wav_told_) {
      wav_told_ = true;
      pending_ = "No se puede grabar el sonido: " + wav_->error();
    }
    if (device_ && device_->failed()) {
      if (!told_) pending_ = silent_notice(device_->failure());
      told_ = true;
      paced_ = std::make_unique<PacedToneOutput>(
          clock_, nullptr, PacedToneOutput::kDefaultLeadSamples, device_->take_renderer());
      device_.reset();
    }
    deliver();
  }
  void deliver() {
    if (notice_ && !pending_.empty()) {
      std::string text = std::move(pending_);
      pending_.clear();
      notice_(text);
    }
  }

  SteadyPaceClock clock_;
  std::unique_ptr<DeviceToneOutput> device_;
  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<PacedToneOutput> paced_;
  std::function<void(std::string_view)> notice_;
  std::string pending_;
  bool told_ = false;
  bool wav_told_ = false;
};

}  // namespace

std::unique_ptr<RealToneOutput> open_tone_output(std::string_view kv_sound, std::string& notice) {
  notice.clear();
  const SoundChoice choice = parse_sound_choice(kv_sound);
  switch (choice.kind) {
    case SoundChoice::Kind::kSilent:
      return std::make_unique<RealOutput>(nullptr, nullptr);
    case SoundChoice::Kind::kWav: {
      const char* session = std::getenv(kWavSessionVar);
      const bool append = session && choice.text == session;
      auto wav = std::make_unique<WavWriter>();
      std::string error;
      if (!wav->open(choice.text, append, error)) {
        notice = "No se puede grabar el sonido: " + error + ". El programa sigue en silencio.";
        return std::make_unique<RealOutput>(nullptr, nullptr);
      }
      ::setenv(kWavSessionVar, choice.text.c_str(), 1);
      return std::make_unique<RealOutput>(nullptr, std::move(wav));
    }
    case SoundChoice::Kind::kDefaultDevice:
    case SoundChoice::Kind::kNamedDevice:
      break;
  }
  std::string error;
  auto device = DeviceToneOutput::open(choice.text, error);
  if (!device) {
    notice = silent_notice(error);
    auto out = std::make_unique<RealOutput>(nullptr, nullptr);
    out->told();
    return out;
  }
  return std::make_unique<RealOutput>(std::move(device), nullptr);
}

}  // namespace kv
