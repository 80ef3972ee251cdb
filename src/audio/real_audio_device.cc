#include "audio/real_audio_device.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "audio/paced_tone_output.h"
#include "audio/sound_choice.h"

namespace kv {

namespace {

constexpr unsigned long kFramesPerBuffer = 256;
// Silence after opening, so the first element is not lost while the sound
// server sets the new stream up.
constexpr int64_t kPreRollSamples = 2880;  // 60 ms
// Silence after restarting the open stream: PortAudio fills the device's
// buffer with silence before the first callback, so nothing is lost.
constexpr int64_t kRestartPreRollSamples = 256;
constexpr int64_t kLeadSamples = 2 * kFramesPerBuffer;
// After this much silence the stream stops, so a waiting program costs no
// callbacks; the next audible request starts it again.
constexpr int64_t kIdleStopSamples = 72000;  // 1.5 s
// A device that has not asked for samples this long is taken for gone.
constexpr auto kStallLimit = std::chrono::milliseconds(1500);
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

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

class PortAudioOutput final : public DeviceToneOutput {
 public:
  explicit PortAudioOutput(std::string name) : name_(std::move(name)) {}
  ~PortAudioOutput() override { stop(); }

  bool start(std::string& error);

  void sound(const ToneRequest& request) override;
  void drain() override;
  void release() override;
  void reacquire() override;
  bool failed() const override { return !failure_.empty(); }
  std::string failure() const override { return failure_; }
  int64_t last_start_output_ns() const override { return watch_output_ns_.load(); }
  ToneRenderer take_renderer() override {
    if (paced_) return paced_->take_renderer();
    std::lock_guard lock(mu_);
    return std::move(renderer_);
  }

 private:
  static int callback(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self);
  static void finished(void* self);
  // False, with failure_ set, when the device stopped playing. Not under mu_.
  bool healthy();
  // Waits until the position reaches `sample`, on the device or, once it has
  // stopped for silence, in real time; false when the device failed.
  bool wait_until(int64_t sample);
  // Once the callback has stopped the stream for silence: time is paced on
  // the clock from then on. Not under mu_.
  void settle();
  // Starts the stopped stream again; false, with failure_ set, when it would not.
  bool resume();
  // Without mu_ (the audio thread needs it to finish). A healthy stream
  // plays out what it holds; a failed one is abandoned.
  void stop();

  std::string name_;
  PaStream* stream_ = nullptr;
  bool initialized_ = false;
  bool released_ = false;
  double latency_s_ = 0;
  std::string failure_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  ToneRenderer renderer_;  // guarded by mu_ while the stream runs
  // Set by the callback when it stopped the stream for silence, and when.
  std::atomic<bool> idle_stopped_{false};
  int64_t idle_stopped_ns_ = 0;
  SteadyPaceClock clock_;
  std::optional<PacedToneOutput> paced_;  // holds the queue while stopped
  std::atomic<int64_t> last_callback_ns_{0};
  std::atomic<bool> stream_finished_{false};
  int64_t watch_start_ = -1;  // the latest request's first sample; guarded by mu_
  std::atomic<int64_t> watch_output_ns_{0};
};

bool PortAudioOutput::start(std::string& error) {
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
                          : "ning\xC3\xBAn dispositivo de sonido se llama \"" + name_ + "\"";
    stop();
    return false;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters params{};
  params.device = device;
  params.channelCount = 1;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info ? info->defaultLowOutputLatency : 0.01;
  stream_finished_ = false;
  idle_stopped_ = false;
  last_callback_ns_ = steady_ns();
  e = Pa_OpenStream(&stream_, nullptr, &params, static_cast<double>(kSampleHz), kFramesPerBuffer,
                    paNoFlag, &PortAudioOutput::callback, this);
  if (e == paNoError) e = Pa_SetStreamFinishedCallback(stream_, &PortAudioOutput::finished);
  if (e == paNoError) {
    std::lock_guard lock(mu_);
    renderer_.hold_until(renderer_.position() + kPreRollSamples);
  }
  if (e == paNoError) e = Pa_StartStream(stream_);
  if (e != paNoError) {
    error = Pa_GetErrorText(e);
    if (info) error = std::string(info->name) + ": " + error;
    stop();
    return false;
  }
  const PaStreamInfo* si = Pa_GetStreamInfo(stream_);
  latency_s_ = si ? std::clamp(si->outputLatency, 0.0, 0.25) : 0.0;
  last_callback_ns_ = steady_ns();
  return true;
}

void PortAudioOutput::stop() {
  StderrMuted quiet;
  if (stream_) {
    if (failed() || idle_stopped_)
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
  const int64_t now = steady_ns();
  bool stop = false;
  {
    std::lock_guard lock(me->mu_);
    const int64_t first = me->renderer_.position();
    me->renderer_.render(static_cast<float*>(out), frames);
    const int64_t at = me->watch_start_ - first;
    if (at >= 0 && at < static_cast<int64_t>(frames) && time) {
      // PortAudio's times are on its own clock: only their difference counts.
      const double ahead_s = time->outputBufferDacTime - time->currentTime +
                             static_cast<double>(at) / static_cast<double>(kSampleHz);
      me->watch_output_ns_.store(now + static_cast<int64_t>(ahead_s * 1e9));
      me->watch_start_ = -1;
    }
    if (me->renderer_.position() - me->renderer_.sound_end() >= kIdleStopSamples &&
        !ToneRenderer::program_mix_sounding()) {
      // What this buffer holds is silence: dropping it loses nothing.
      me->idle_stopped_ns_ = now;
      me->idle_stopped_ = true;
      stop = true;
    }
  }
  me->last_callback_ns_.store(now, std::memory_order_relaxed);
  me->cv_.notify_all();
  return stop ? paAbort : paContinue;
}

void PortAudioOutput::finished(void* self) {
  auto* me = static_cast<PortAudioOutput*>(self);
  if (!me->idle_stopped_) me->stream_finished_ = true;
  me->cv_.notify_all();
}

bool PortAudioOutput::healthy() {
  if (failed()) return false;
  if (idle_stopped_) return true;
  const auto silent_for = std::chrono::nanoseconds(steady_ns() - last_callback_ns_.load());
  if (stream_finished_ || Pa_IsStreamActive(stream_) != 1) {
    failure_ = "el dispositivo de sonido dej\xC3\xB3 de sonar";
  } else if (silent_for > kStallLimit) {
    failure_ = "el dispositivo de sonido no responde";
  }
  return !failed();
}

bool PortAudioOutput::wait_until(int64_t sample) {
  std::unique_lock lock(mu_);
  while (renderer_.position() < sample) {
    if (idle_stopped_) {
      lock.unlock();
      settle();
      paced_->wait_until_sample(sample);
      return true;
    }
    cv_.wait_for(lock, kWaitSlice);
    if (renderer_.position() >= sample || idle_stopped_) continue;
    // PortAudio is asked without mu_, which its audio thread may be waiting for.
    lock.unlock();
    if (!healthy()) {
      stop();
      return false;
    }
    lock.lock();
  }
  return true;
}

void PortAudioOutput::settle() {
  if (paced_ || !idle_stopped_) return;
  // The callback has ended; this only joins PortAudio's thread.
  Pa_AbortStream(stream_);
  std::lock_guard lock(mu_);
  paced_.emplace(clock_, nullptr, kLeadSamples, std::move(renderer_), idle_stopped_ns_);
}

bool PortAudioOutput::resume() {
  last_callback_ns_ = steady_ns();
  StderrMuted quiet;
  const PaError e = Pa_StartStream(stream_);
  if (e == paNoError) return true;
  failure_ = std::string("el dispositivo de sonido no vuelve a sonar: ") + Pa_GetErrorText(e);
  stop();
  return false;
}

void PortAudioOutput::sound(const ToneRequest& request) {
  if (failed() || released_) return;
  const bool audible = ToneRenderer::audible(request);
  int64_t start = 0;
  bool restart = false;
  for (;;) {
    settle();
    if (paced_ && !audible) {
      paced_->sound(request);
      return;
    }
    std::lock_guard lock(mu_);
    if (idle_stopped_ && !paced_) continue;  // stopped just now
    if (paced_) {
      // Queued before the stream starts, so the first callback finds it.
      renderer_ = paced_->take_renderer();
      paced_.reset();
      renderer_.hold_until(renderer_.position() + kRestartPreRollSamples);
      idle_stopped_ = false;
      stream_finished_ = false;
      restart = true;
    }
    start = renderer_.submit(request);
    watch_start_ = start;
    watch_output_ns_.store(0);
    break;
  }
  if (restart && !resume()) return;
  wait_until(start - kLeadSamples);
}

void PortAudioOutput::drain() {
  if (failed() || released_) return;
  settle();
  if (paced_) {
    paced_->drain();
    return;
  }
  int64_t end = 0;
  {
    std::lock_guard lock(mu_);
    end = renderer_.end();
  }
  if (!wait_until(end) || paced_) return;
  // The last samples are rendered; let them come out of the device (its
  // reported latency is not always all of it).
  std::this_thread::sleep_for(std::chrono::duration<double>(latency_s_) +
                              std::chrono::milliseconds(10));
}

void PortAudioOutput::release() {
  if (failed() || released_) return;
  settle();
  stop();
  std::lock_guard lock(mu_);
  if (paced_) {
    renderer_ = paced_->take_renderer();
    paced_.reset();
  }
  renderer_.clear();
  released_ = true;
}

void PortAudioOutput::reacquire() {
  if (failed() || !released_) return;
  released_ = false;
  std::string error;
  if (!start(error)) failure_ = error;
}

}  // namespace

std::unique_ptr<DeviceToneOutput> DeviceToneOutput::open(const std::string& name,
                                                         std::string& error) {
  auto out = std::make_unique<PortAudioOutput>(name);
  if (!out->start(error)) return nullptr;
  return out;
}

}  // namespace kv
