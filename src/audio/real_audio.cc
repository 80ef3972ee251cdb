#include "audio/real_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/fallback_tone_output.h"
#include "audio/paced_tone_output.h"
#include "audio/real_audio_device.h"
#include "audio/real_pulse_output.h"
#include "audio/sound_choice.h"
#include "audio/wav_writer.h"

namespace kv {

namespace {

// Set by the program that started a WAV recording, for its children: they
// append to the file it names instead of starting it over.
constexpr const char* kWavSessionVar = "KV_SOUND_WAV_SESSION";
// How often a lost device is tried again: with the time a server just
// started takes to play, sound is back within 2 s of the server.
constexpr std::chrono::milliseconds kRetryPeriod{1000};

// Silent output paced in real time, recorded when there is a WAV file.
class PacedOutput final : public RealToneOutput {
 public:
  PacedOutput(std::unique_ptr<WavWriter> wav, RenderMix* mix)
      : wav_(std::move(wav)),
        paced_(clock_, wav_.get(), PacedToneOutput::kDefaultLeadSamples, ToneRenderer(mix)) {}

  void set_notice(std::function<void(std::string_view)> notice) override {
    notice_ = std::move(notice);
    check();
  }
  void sound(const ToneRequest& request) override {
    paced_.sound(request);
    check();
  }
  void drain() override {
    paced_.drain();
    check();
  }
  void release() override { paced_.release(); }
  void reacquire() override {
    paced_.reacquire();
    check();
  }
  LiveTone* live_tone() override {
    if (!live_) {
      live_ = std::make_unique<LiveKey>();
      paced_.attach_live(live_.get());
    }
    return live_.get();
  }

 private:
  void check() {
    if (!wav_ || !wav_->failed() || told_ || !notice_) return;
    told_ = true;
    notice_("No se puede grabar el sonido: " + wav_->error());
  }

  SteadyPaceClock clock_;
  std::unique_ptr<LiveKey> live_;
  std::unique_ptr<WavWriter> wav_;
  PacedToneOutput paced_;  // declared after the file: written up to now before it closes
  std::function<void(std::string_view)> notice_;
  bool told_ = false;
};

// Opening PortAudio probes every ALSA and JACK device, tens of
// milliseconds of a core: tried again only when that could find something
// new, that is a card came or went, a sound server answers (ALSA's default
// may lead to it), or a while has passed.
class PortAudioRetries {
 public:
  bool worth_trying(bool server_answers) {
    const auto now = std::chrono::steady_clock::now();
    std::string cards = sound_cards();
    const bool worth = server_answers || cards != cards_ || now - last_ >= kAnyway;
    if (worth) {
      cards_ = std::move(cards);
      last_ = now;
    }
    return worth;
  }

 private:
  static constexpr std::chrono::seconds kAnyway{30};
  static std::string sound_cards() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const auto& n : names) all += n + "\n";
    return all;
  }

  std::string cards_ = sound_cards();
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The device the choice names: the sound server when one answers (unless
// PortAudio is asked for), else PortAudio. `retries` null: this is the
// first try.
std::unique_ptr<DeviceToneOutput> open_device(const SoundChoice& choice, RenderMix* mix,
                                              std::string& error,
                                              PortAudioRetries* retries = nullptr) {
  bool answered = false;
  auto server_answers = [&] {
    std::string ignored;
    open_pulse_output(ignored, answered);
    return answered;
  };
  switch (choice.kind) {
    case SoundChoice::Kind::kPulse:
      return open_pulse_output(error, answered, mix);
    case SoundChoice::Kind::kPortAudio:
    case SoundChoice::Kind::kNamedDevice:
      if (retries && !retries->worth_trying(server_answers())) return nullptr;
      return open_portaudio_output(choice.kind == SoundChoice::Kind::kPortAudio ? "" : choice.text,
                                   error, mix);
    default:
      break;
  }
  auto device = open_pulse_output(error, answered, mix);
  if (device || answered) return device;
  if (retries && !retries->worth_trying(false)) return nullptr;
  return open_portaudio_output("", error, mix);
}

}  // namespace

std::unique_ptr<RealToneOutput> open_tone_output(std::string_view kv_sound, std::string& notice,
                                                 RenderMix* mix) {
  notice.clear();
  const SoundChoice choice = parse_sound_choice(kv_sound);
  switch (choice.kind) {
    case SoundChoice::Kind::kSilent:
      return std::make_unique<PacedOutput>(nullptr, mix);
    case SoundChoice::Kind::kWav: {
      const char* session = std::getenv(kWavSessionVar);
      const bool append = session && choice.text == session;
      auto wav = std::make_unique<WavWriter>();
      std::string error;
      if (!wav->open(choice.text, append, error)) {
        notice = "No se puede grabar el sonido: " + error + ". El programa sigue en silencio.";
        return std::make_unique<PacedOutput>(nullptr, mix);
      }
      ::setenv(kWavSessionVar, choice.text.c_str(), 1);
      return std::make_unique<PacedOutput>(std::move(wav), mix);
    }
    default:
      break;
  }
  std::string error;
  auto device = open_device(choice, mix, error);
  if (!device) notice = FallbackToneOutput::silent_notice(error);
  auto reopener = std::make_unique<ThreadReopener>(
      [choice, mix, retries = std::make_shared<PortAudioRetries>()] {
        std::string ignored;
        auto again = open_device(choice, mix, ignored, retries.get());
        // Handed over only once it plays: a sound server that has just
        // started can take a second to ask for samples, which the program
        // must not wait for.
        if (again) {
          again->sound(ToneRequest{800, 1.0f, true});  // 56 ms of silence
          again->drain();
        }
        if (again && again->failed()) again.reset();
        return again;
      },
      kRetryPeriod);
  static SteadyPaceClock clock;  // stateless
  return std::make_unique<FallbackToneOutput>(std::move(device), std::move(reopener), clock, mix);
}

}  // namespace kv
