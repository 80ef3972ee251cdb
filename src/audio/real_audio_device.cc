#include "audio/real_audio_device.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "audio/sound_choice.h"
#include "audio/stream_tone_output.h"
#include "platform/notice_lines.h"

namespace kv {

namespace {

constexpr unsigned long kFramesPerBuffer = 256;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Points fd 2 at /dev/null while the sound libraries probe: ALSA and JACK
// print dozens of lines there that would land on the terminal.
class StderrMuted {
 public:
  StderrMuted() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 2);
      ::close(null);
    }
  }
  ~StderrMuted() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_ = -1;
};

extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA also reports later trouble (an underrun, a lost server) on stderr.
// PortAudio has loaded it already; looked up so we need not link it.
void quiet_alsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (void* f = ::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")) {
    reinterpret_cast<SetHandler>(f)(&ignore_alsa_error);
  }
}

constexpr StreamToneOutput::Timing kTiming{
    2 * static_cast<int64_t>(kFramesPerBuffer),
    // Silence after opening, so the first element is not lost while the
    // sound server sets the new stream up.
    2880,  // 60 ms
    // Silence after restarting the open stream: PortAudio fills the device's
    // buffer with silence before the first callback, so nothing is lost.
    256,
    // One setting for both profiles: a stream made again with larger
    // buffers lost its first sound on ALSA's PulseAudio plugin.
    2 * static_cast<int64_t>(kFramesPerBuffer),
    0,
};

class PortAudioOutput final : public StreamToneOutput {
 public:
  PortAudioOutput(std::string name, RenderMix* mix)
      : StreamToneOutput(kTiming, mix), name_(std::move(name)) {}
  ~PortAudioOutput() override { close_stream(failed() || stopping_for_silence()); }

 private:
  bool open_stream(std::string& error) override;
  void pause_stream() override {
    // The callback has ended; this only joins PortAudio's thread.
    Pa_AbortStream(stream_);
  }
  bool resume_stream(std::string& error) override;
  void close_stream(bool abandon) override;
  std::string stream_trouble() override {
    if (stream_finished_ || Pa_IsStreamActive(stream_) != 1)
      return "el dispositivo de sonido dejó de sonar";
    return {};
  }
  double tail_latency_s() override { return latency_s_; }
  void apply_profile() override { use_lead(profile()); }

  static int callback(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self);
  static void finished(void* self);

  std::string name_;
  PaStream* stream_ = nullptr;
  bool initialized_ = false;
  double latency_s_ = 0;
  std::atomic<bool> stream_finished_{false};
};

bool PortAudioOutput::open_stream(std::string& error) {
  StderrMuted quiet;
  PaError e = Pa_Initialize();
  if (e != paNoError) {
    error = Pa_GetErrorText(e);
    return false;
  }
  initialized_ = true;
  quiet_alsa();
  PaDeviceIndex device = paNoDevice;
  if (name_.empty()) {
    device = Pa_GetDefaultOutputDevice();
  } else {
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount() && device == paNoDevice; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info && info->maxOutputChannels > 0 && device_name_matches(info->name, name_)) {
        device = i;
      }
    }
  }
  if (device == paNoDevice) {
    error = name_.empty() ? "no hay dispositivo de sonido"
                          : "ningún dispositivo de sonido se llama \"" + notice_quote(name_) + "\"";
    return false;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters params{};
  params.device = device;
  params.channelCount = 1;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info ? info->defaultLowOutputLatency : 0.01;
  stream_finished_ = false;
  e = Pa_OpenStream(&stream_, nullptr, &params, static_cast<double>(kSampleHz), kFramesPerBuffer,
                    paNoFlag, &PortAudioOutput::callback, this);
  if (e == paNoError) e = Pa_SetStreamFinishedCallback(stream_, &PortAudioOutput::finished);
  if (e == paNoError) e = Pa_StartStream(stream_);
  if (e != paNoError) {
    error = Pa_GetErrorText(e);
    if (info) error = std::string(info->name) + ": " + error;
    return false;
  }
  const PaStreamInfo* si = Pa_GetStreamInfo(stream_);
  latency_s_ = si ? std::clamp(si->outputLatency, 0.0, 0.25) : 0.0;
  return true;
}

void PortAudioOutput::close_stream(bool abandon) {
  StderrMuted quiet;
  if (stream_) {
    if (abandon)
      Pa_AbortStream(stream_);
    else
      Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }
  if (initialized_) Pa_Terminate();
  initialized_ = false;
}

int PortAudioOutput::callback(const void*, void* out, unsigned long frames,
                              const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags,
                              void* self) {
  auto* me = static_cast<PortAudioOutput*>(self);
  // PortAudio's times are on its own clock: only their difference counts.
  const double ahead_s = time ? time->outputBufferDacTime - time->currentTime : 0.0;
  const int64_t first_out_ns = steady_ns() + static_cast<int64_t>(ahead_s * 1e9);
  return me->render(static_cast<float*>(out), frames, first_out_ns) ? paContinue : paAbort;
}

void PortAudioOutput::finished(void* self) {
  auto* me = static_cast<PortAudioOutput*>(self);
  if (!me->stopping_for_silence()) me->stream_finished_ = true;
}

bool PortAudioOutput::resume_stream(std::string& error) {
  stream_finished_ = false;
  StderrMuted quiet;
  const PaError e = Pa_StartStream(stream_);
  if (e == paNoError) return true;
  error = std::string("el dispositivo de sonido no vuelve a sonar: ") + Pa_GetErrorText(e);
  return false;
}

}  // namespace

std::unique_ptr<DeviceToneOutput> open_portaudio_output(const std::string& name, std::string& error,
                                                        RenderMix* mix) {
  auto out = std::make_unique<PortAudioOutput>(name, mix);
  if (!out->start(error)) return nullptr;
  return out;
}

}  // namespace kv
