/*
 * Plays tones on a sound device while it works and keeps their timing in silence while there is
 * none. Between calls exactly one of device_ and paced_ is set: check() goes from a failed device
 * to the paced output, and sound() goes back when the reopener has found one. ThreadReopener
 * searches on its own thread, with mu_ guarding the flags and the found device. Messages about
 * either change wait in pending_ until a notice function is set.
 */
#include "audio/fallback_tone_output.h"

#include <utility>

namespace kv {

ThreadReopener::ThreadReopener(Open open, std::chrono::milliseconds period)
    : open_(std::move(open)), period_(period) {}

void ThreadReopener::start() {
  std::unique_lock lock(mu_);
  // A search is still going on, so a second start changes nothing.
  if (trying_) return;
  if (thread_.joinable()) {
    lock.unlock();
    // Assigning to a std::thread that is still joinable would end the program, so the finished one
    // is joined first.
    thread_.join();  // it has ended: opened, or stopped
    lock.lock();
  }
  stopping_ = false;
  trying_ = true;
  thread_ = std::thread([this] { run(); });
}

// Ends the search and waits for the thread, including an open_() already under way. A device found
// but never taken is moved out under the lock and closed after the lock is released.
void ThreadReopener::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::unique_ptr<DeviceToneOutput> unused;
  {
    std::lock_guard lock(mu_);
    unused = std::move(opened_);
  }
}

std::unique_ptr<DeviceToneOutput> ThreadReopener::take() {
  std::lock_guard lock(mu_);
  return std::move(opened_);
}

void ThreadReopener::run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    // Opening may take long, so it runs without the lock and take() does not have to wait for it.
    lock.unlock();
    auto device = open_();
    lock.lock();
    if (device) {
      if (!stopping_) opened_ = std::move(device);
      break;  // one nobody wants any more closes on the way out
    }
    // Waits one period between attempts; the predicate lets stop() end the wait at once and
    // ignores spurious wake-ups.
    cv_.wait_for(lock, period_, [&] { return stopping_; });
  }
  trying_ = false;
}

std::string FallbackToneOutput::silent_notice(const std::string& why) {
  return "Sin sonido: " + why +
         ". El programa sigue en silencio (KV_SOUND elige otra salida de sonido).";
}

FallbackToneOutput::FallbackToneOutput(std::unique_ptr<DeviceToneOutput> device,
                                       std::unique_ptr<DeviceReopener> reopener, PaceClock& clock,
                                       RenderMix* mix)
    : clock_(clock), device_(std::move(device)), reopener_(std::move(reopener)) {
  if (!device_) {
    paced_.emplace(clock_, nullptr, PacedToneOutput::kDefaultLeadSamples, ToneRenderer(mix));
    reopener_->start();
  }
}

FallbackToneOutput::~FallbackToneOutput() {
  reopener_->stop();
}

void FallbackToneOutput::set_notice(std::function<void(std::string_view)> notice) {
  notice_ = std::move(notice);
  deliver();
}

void FallbackToneOutput::sound(const ToneRequest& request) {
  if (released_) return;
  // Only an audible request brings the device back; rests stay on the paced output.
  if (!device_ && ToneRenderer::audible(request)) {
    if (auto back = reopener_->take()) {
      // At the boundary where this tone starts: nothing sounding is cut,
      // and the tone rises on the device as after any silence.
      paced_->drain();
      paced_.reset();
      device_ = std::move(back);
      // The new device has seen neither the profile nor the live key set meanwhile, so both are
      // given to it before its first tone.
      device_->use_profile(profile_);
      if (live_) device_->attach_live(live_.get());
      pending_ = kBackNotice;
    }
  }
  if (device_)
    device_->sound(request);
  else
    paced_->sound(request);
  check();
}

void FallbackToneOutput::sound_each(std::span<const ToneRequest> requests) {
  // Without a device each request may be the one it comes back for.
  if (released_ || !device_) {
    RealToneOutput::sound_each(requests);
    return;
  }
  device_->sound_each(requests);
  check();
}

void FallbackToneOutput::drain() {
  if (device_)
    device_->drain();
  else
    paced_->drain();
  check();
}

void FallbackToneOutput::release() {
  if (released_) return;
  released_ = true;
  if (device_) {
    device_->release();
  } else {
    reopener_->stop();  // the child program may want the device
    paced_->release();
  }
}

void FallbackToneOutput::reacquire() {
  if (!released_) return;
  released_ = false;
  if (device_) {
    device_->reacquire();
  } else {
    paced_->reacquire();
    reopener_->start();
  }
  // A device that would not open again shows up as failed here, and the change to silence happens
  // at once.
  check();
}

int64_t FallbackToneOutput::last_start_output_ns() const {
  return device_ ? device_->last_start_output_ns() : 0;
}

void FallbackToneOutput::use_profile(SoundProfile profile) {
  profile_ = profile;
  if (device_) device_->use_profile(profile);
  check();
}

LiveTone* FallbackToneOutput::live_tone() {
  if (!live_) {
    // The key is made on first use and then kept, so the pointer handed out stays valid across
    // changes of output.
    live_ = std::make_unique<LiveKey>();
    // Attached again, a device whose stream stopped starts it.
    live_->set_waker([this] {
      if (device_) device_->attach_live(live_.get());
      check();
    });
    if (device_)
      device_->attach_live(live_.get());
    else
      paced_->attach_live(live_.get());
    check();
  }
  return live_.get();
}

// Called after operations that may reveal a failed device. The reason and the queued tones are
// taken before the device is destroyed, so the paced output carries on where it stopped. The live
// key is detached from the old output before the new one gets it. While released no search starts;
// reacquire() starts it.
void FallbackToneOutput::check() {
  if (device_ && device_->failed()) {
    pending_ = silent_notice(device_->failure());
    paced_.emplace(clock_, nullptr, PacedToneOutput::kDefaultLeadSamples, device_->take_renderer());
    device_->attach_live(nullptr);
    device_.reset();
    if (live_) paced_->attach_live(live_.get());
    if (!released_) reopener_->start();
  }
  deliver();
}

void FallbackToneOutput::deliver() {
  if (notice_ && !pending_.empty()) {
    // Emptied before the call, so a notice function that leads back here does not deliver the same
    // text twice.
    std::string text = std::move(pending_);
    pending_.clear();
    notice_(text);
  }
}

}  // namespace kv
