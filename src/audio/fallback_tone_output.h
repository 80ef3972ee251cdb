// The audio device with a way back. When the device fails (or none opened
// at start) the sound goes on silently in real time from where the device
// stopped, the user is told once, and the device is tried again in the
// background; when it answers, the sound comes back at the start of the
// next tone, after what is queued has ended, and the user is told.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "audio/device_tone_output.h"
#include "audio/paced_tone_output.h"
#include "audio/real_audio.h"

namespace kv {

// Opens the device again, away from the program's thread: opening can take
// tens of milliseconds, which the program's timing cannot spare.
class DeviceReopener {
 public:
  virtual ~DeviceReopener() = default;
  // Starts trying until a device opens or stop() is called.
  virtual void start() = 0;
  // Stops trying, and closes a device that opened and was not taken.
  virtual void stop() = 0;
  // A device that opened since start(), or null. Never waits.
  virtual std::unique_ptr<DeviceToneOutput> take() = 0;
};

// Tries `open` on a thread of its own right away and then every `period`.
class ThreadReopener final : public DeviceReopener {
 public:
  using Open = std::function<std::unique_ptr<DeviceToneOutput>()>;
  ThreadReopener(Open open, std::chrono::milliseconds period);
  ~ThreadReopener() override { stop(); }

  void start() override;
  void stop() override;
  std::unique_ptr<DeviceToneOutput> take() override;

 private:
  void run();

  Open open_;
  std::chrono::milliseconds period_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool trying_ = false;                       // the thread runs and has not opened a device yet
  std::unique_ptr<DeviceToneOutput> opened_;  // guarded by mu_
  std::thread thread_;
};

class FallbackToneOutput final : public RealToneOutput {
 public:
  static constexpr const char* kBackNotice =
      "Vuelve el sonido: el dispositivo de sonido responde otra vez.";

  // `device` null: none opened, and the user has been told why already.
  // `mix` is the one the devices add to the tones (see ToneRenderer), or null.
  FallbackToneOutput(std::unique_ptr<DeviceToneOutput> device,
                     std::unique_ptr<DeviceReopener> reopener, PaceClock& clock,
                     RenderMix* mix = nullptr);
  ~FallbackToneOutput() override;

  void set_notice(std::function<void(std::string_view)> notice) override;
  void sound(const ToneRequest& request) override;
  void sound_each(std::span<const ToneRequest> requests) override;
  void drain() override;
  void release() override;
  void reacquire() override;
  int64_t last_start_output_ns() const override;
  // The same live tone through every device change: the key's state goes
  // from the lost device to the silent output and back.
  LiveTone* live_tone() override;
  // Kept for every device that comes back.
  void use_profile(SoundProfile profile) override;

  // The text telling the user that sound was lost, and why.
  static std::string silent_notice(const std::string& why);

 private:
  void check();  // the device failed: carry on without it
  void deliver();

  PaceClock& clock_;
  std::unique_ptr<LiveKey> live_;  // before the outputs that render it
  std::unique_ptr<DeviceToneOutput> device_;
  std::unique_ptr<DeviceReopener> reopener_;
  std::optional<PacedToneOutput> paced_;  // while there is no device
  bool released_ = false;
  SoundProfile profile_ = SoundProfile::scheduled;
  std::function<void(std::string_view)> notice_;
  std::string pending_;
};

}  // namespace kv
