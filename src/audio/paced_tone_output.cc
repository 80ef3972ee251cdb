/*
 * Keeps a tone renderer in step with a clock: elapsed nanoseconds become a target sample, and
 * catch_up() renders or skips to it. Requests are queued only after catching up, and their callers
 * then wait outside the lock until the clock nears the wanted sample. With a live key attached, a
 * second thread runs the same catch-up at each key edge, so mu_ guards the renderer and the time
 * base.
 */
#include "audio/paced_tone_output.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kv {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kSliceNs = 50'000'000;  // longest single sleep
constexpr size_t kBlockSamples = 4800;    // 100 ms: the recording grows in these
}  // namespace

int64_t SteadyPaceClock::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyPaceClock::sleep_until_ns(int64_t t) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t)));
}

PacedToneOutput::PacedToneOutput(PaceClock& clock, SampleSink* sink, int64_t lead_samples,
                                 ToneRenderer renderer, int64_t base_ns)
    : clock_(clock),
      sink_(sink),
      lead_(lead_samples),
      renderer_(std::move(renderer)),
      base_ns_(base_ns >= 0 ? base_ns : clock.now_ns()),
      base_sample_(renderer_.position()),
      buffer_(kBlockSamples) {}

// The pump thread is joined first, so the last catch-up needs no lock.
PacedToneOutput::~PacedToneOutput() {
  detach_live();
  if (!released_) catch_up();
}

void PacedToneOutput::attach_live(LiveKey* key) {
  detach_live();
  if (!key) return;
  {
    std::lock_guard lock(mu_);
    // Time before the key arrives is rendered without it.
    catch_up();
    live_ = key;
  }
  pump_stop_ = false;
  key->want_wakeups(true);
  pump_ = std::thread([this] { pump(); });
}

void PacedToneOutput::detach_live() {
  if (!pump_.joinable()) return;
  // Set before the post, so the pump sees it on waking and returns instead of waiting again.
  pump_stop_ = true;
  ::sem_post(live_->edge_arrived());
  pump_.join();
  // Taken only after the join: the pump may need mu_ to finish.
  std::lock_guard lock(mu_);
  catch_up();
  live_->want_wakeups(false);
  live_ = nullptr;
}

void PacedToneOutput::pump() {
  sem_t* arrived = live_->edge_arrived();
  for (;;) {
    // A signal can interrupt sem_wait, so it is retried.
    while (::sem_wait(arrived) != 0) {
    }
    if (pump_stop_) return;
    std::lock_guard lock(mu_);
    if (!released_) catch_up();
  }
}

int64_t PacedToneOutput::now_sample() {
  const int64_t elapsed = std::max<int64_t>(0, clock_.now_ns() - base_ns_);
  // Split to keep the product in range for sessions of any length.
  const int64_t whole = elapsed / kNsPerSecond, part = elapsed % kNsPerSecond;
  // Rounds down: 1.5 s gives 48000 + 24000 = 72000 samples past the base.
  return base_sample_ + whole * kSampleHz + part * kSampleHz / kNsPerSecond;
}

void PacedToneOutput::catch_up() {
  const int64_t now_ns = clock_.now_ns();
  const int64_t target = now_sample();
  auto timeline = [&](int64_t first) {
    const int64_t ahead = first - base_sample_;
    return LiveKey::Timeline{
        first,
        base_ns_ + ahead / kSampleHz * kNsPerSecond + ahead % kSampleHz * kNsPerSecond / kSampleHz,
        true, now_ns};
  };
  if (!sink_) {
    // The key skips first, because its count and timeline use the position before skip_to() moves
    // it.
    if (live_ && target > renderer_.position())
      live_->skip(static_cast<size_t>(target - renderer_.position()),
                  timeline(renderer_.position()));
    renderer_.skip_to(target);
    return;
  }
  while (renderer_.position() < target) {
    const int64_t first = renderer_.position();
    // 10000 samples due go out as 4800, 4800 and 400.
    const auto n = static_cast<size_t>(
        std::min<int64_t>(target - first, static_cast<int64_t>(buffer_.size())));
    renderer_.render(buffer_.data(), n);
    if (live_) live_->mix(buffer_.data(), n, timeline(first));
    sink_->write(buffer_.data(), n);
  }
}

void PacedToneOutput::wait_until_sample(int64_t sample) {
  for (;;) {
    std::unique_lock lock(mu_);
    catch_up();
    const int64_t now = now_sample();
    if (now >= sample) return;
    lock.unlock();
    // The clock time of `sample`, rounded up so the wake-up is not early.
    const int64_t ahead = sample - base_sample_;
    // One sample ahead is 20833.3 ns; waking at 20833 would still count as sample 0, so 20834 is
    // used.
    const int64_t at = base_ns_ + ahead / kSampleHz * kNsPerSecond +
                       (ahead % kSampleHz * kNsPerSecond + kSampleHz - 1) / kSampleHz;
    // Sleeping at most 50 ms keeps the sink fed during long waits, with mu_ free for the pump.
    clock_.sleep_until_ns(std::min(at, clock_.now_ns() + kSliceNs));
  }
}

ToneRenderer PacedToneOutput::take_renderer() {
  std::lock_guard lock(mu_);
  catch_up();
  ToneRenderer taken = std::move(renderer_);
  // Keeps the same mix, read from `taken` because renderer_ has been moved from.
  renderer_ = ToneRenderer(taken.mix());
  base_ns_ = clock_.now_ns();
  base_sample_ = 0;
  return taken;
}

void PacedToneOutput::sound(const ToneRequest& request) {
  int64_t start = 0;
  {
    std::lock_guard lock(mu_);
    if (released_) return;
    // Brings the queue up to now, so idle time is not taken for part of the new request.
    catch_up();
    start = renderer_.submit(request);
  }
  // Called unlocked, since it takes mu_ itself. A start at 24000 with a lead of 512 returns at
  // 23488.
  wait_until_sample(start - lead_);
}

void PacedToneOutput::drain() {
  int64_t end = 0;
  {
    std::lock_guard lock(mu_);
    if (released_) return;
    end = renderer_.end();
  }
  wait_until_sample(end);
}

void PacedToneOutput::release() {
  std::lock_guard lock(mu_);
  if (released_) return;
  // Sound already due reaches the sink before the rest of the queue is dropped.
  catch_up();
  renderer_.clear();
  if (sink_) sink_->release();
  released_ = true;
}

void PacedToneOutput::reacquire() {
  std::lock_guard lock(mu_);
  if (!released_) return;
  if (sink_) sink_->reacquire();
  // The time the output was away is not part of this program's sound.
  base_ns_ = clock_.now_ns();
  base_sample_ = renderer_.position();
  if (live_) live_->discard();  // what was keyed while away was not heard
  released_ = false;
}

}  // namespace kv
