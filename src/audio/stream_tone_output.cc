#include "audio/stream_tone_output.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "audio/realtime.h"

namespace kv {

namespace {

// After this much silence the stream stops, so a waiting program costs no
// callbacks; the next audible request starts it again.
constexpr int64_t kIdleStopSamples = 72000;  // 1.5 s
// Typing pauses for a few seconds: a stream started again costs the next key
// tens of milliseconds, so interactive sound keeps it longer.
constexpr int64_t kInteractiveIdleStopSamples = 480000;  // 10 s
// A running stream that has not asked for samples this long, beyond what
// it held when it last did (it asks again only once that has played), is
// taken for gone.
constexpr int64_t kStallLimitNs = 1'500'000'000;
// A stream just started reports its timing within a few buffers.
constexpr int64_t kGuessedLiveSamples = 2400;  // 50 ms
constexpr int64_t kWaitSliceNs = 50'000'000;
// Waiting on the clock for the listener needs no wake-up but to see that the
// stream still runs: well inside the stall limit.
constexpr int64_t kHeardSliceNs = 250'000'000;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

StreamToneOutput::StreamToneOutput(Timing timing, RenderMix* mix)
    : timing_(timing), lead_(timing.scheduled_lead_samples), renderer_(mix) {
  static_assert(kKept > ToneRenderer::kRewindSamples && (kKept & (kKept - 1)) == 0);
  kept_base_.assign(kKept, 0.0f);
  kept_heard_.assign(kKept, 0.0f);
  use_lead(profile_);
  ::sem_init(&wake_, 0, 0);
}

StreamToneOutput::~StreamToneOutput() {
  ::sem_destroy(&wake_);
}

bool StreamToneOutput::start(std::string& error) {
  use_lead(profile_);
  started_at_ = renderer_.position();
  idle_stopped_ = false;
  requests_.clear();
  processed_ = pushed_;
  renderer_.hold_until(renderer_.position() + pre_roll(timing_.open_pre_roll));
  publish();
  last_callback_ns_ = steady_ns();
  if (!open_stream(error)) {
    close_stream(true);
    return false;
  }
  last_callback_ns_ = steady_ns();
  return true;
}

void StreamToneOutput::publish() {
  end_.store(renderer_.end(), std::memory_order_relaxed);
  position_.store(renderer_.position(), std::memory_order_release);
}

void StreamToneOutput::wake(bool stopping) {
  // Orders what was published before the look at waiting_: with the
  // waiter's store of waiting_ before its look, one of the two sees the
  // other, so no wake-up is lost.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!waiting_.load(std::memory_order_relaxed)) return;
  // Only when what the program waits for has come: one wake-up a request,
  // not one a buffer.
  if (stopping || position_.load(std::memory_order_relaxed) >= want_position_.load() ||
      processed_.load(std::memory_order_relaxed) >= want_processed_.load())
    ::sem_post(&wake_);
}

bool StreamToneOutput::render(float* out, size_t frames, int64_t first_out_ns, bool exact) {
  thread_local const pid_t this_thread = this_thread_id();
  if (audio_thread_.load(std::memory_order_relaxed) != this_thread)
    audio_thread_.store(this_thread, std::memory_order_relaxed);
  if (idle_stopped_.load(std::memory_order_acquire)) {
    std::fill(out, out + frames, 0.0f);
    return false;
  }
  const int64_t now = steady_ns();
  const uint64_t took = take_requests();
  const int64_t first = renderer_.position();
  if (exact && first_out_ns > 0) publish_heard(first, first_out_ns);
  LiveKey* live = live_.load(std::memory_order_acquire);
  renderer_.render(out, frames);
  keep(out, nullptr, first, frames);
  // A run of the key starting now keeps its first edge's lag: with the
  // device's time only guessed (a stream just started) that edge waits for
  // a buffer whose time is known, or the rest of the run would be heard
  // further from it than keyed; but not long, should no report come.
  if (live && (exact || live->rendering() || first - started_at_ >= kGuessedLiveSamples))
    live->mix(out, frames, LiveKey::Timeline{first, first_out_ns, false, now});
  keep(nullptr, out, first, frames);
  const int64_t at = watch_start_ - first;
  // Without a fresh report its time waits for one (publish_heard).
  if (exact && at >= 0 && at < static_cast<int64_t>(frames)) {
    watch_output_ns_.store(first_out_ns + at * 1'000'000'000 / kSampleHz);
    watch_start_ = -1;
  }
  publish();
  // Only this thread writes it while the stream runs.
  if (took)
    processed_.store(processed_.load(std::memory_order_relaxed) + took, std::memory_order_release);
  last_callback_ns_.store(now, std::memory_order_relaxed);
  const bool live_sounding = live && live->sounding();
  if (live_sounding) live_until_ = renderer_.position();
  const int64_t quiet_since = std::max(renderer_.sound_end(), live_until_);
  const int64_t silent_for = renderer_.position() - quiet_since;
  const bool stop = silent_for >= idle_stop_after(quiet_since, live) && !live_sounding &&
                    !renderer_.mix_sounding();
  if (stop) {
    // What this buffer holds is silence: dropping it loses nothing. The
    // clock takes over the schedule where the listener would have reached
    // the end of it: with large buffers that is well after now.
    idle_stopped_ns_ = follows_listener() && exact && first_out_ns > 0
                           ? first_out_ns + static_cast<int64_t>(frames) * 1'000'000'000 / kSampleHz
                           : now;
    forget_heard();  // a stopped stream reports nothing
    idle_stopped_.store(true, std::memory_order_release);
  }
  wake(stop);
  return !stop;
}

int64_t StreamToneOutput::idle_stop_after(int64_t quiet_since, const LiveKey* live) const {
  // A key's sidetone keeps the stream through the pauses of keying, in
  // either profile; after them the key's reader starts it again
  // (LiveTone::wake_output). Interactive sound keeps it through the pauses
  // of typing; a stream that has sounded nothing since it started has no
  // typing to wait for, and stops as soon as any other.
  if (live) return kInteractiveIdleStopSamples;
  if (quiet_since <= started_at_) return kIdleStopSamples;
  return idle_stop_samples_.load(std::memory_order_relaxed);
}

uint64_t StreamToneOutput::take_requests() {
  ToneRequest request;
  uint64_t took = 0;
  while (requests_.pop(request)) {
    const int64_t start = renderer_.submit(request);
    watch_start_ = renderer_.latest_onset();  // its first sample out: where its rise begins
    watch_output_ns_.store(0, std::memory_order_relaxed);
    last_start_.store(start, std::memory_order_relaxed);
    ++took;
  }
  return took;
}

void StreamToneOutput::keep(const float* base, const float* heard, int64_t first, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>(first + static_cast<int64_t>(i)) & (kKept - 1);
    if (base) kept_base_[at] = base[i];
    if (heard) kept_heard_[at] = heard[i];
  }
}

size_t StreamToneOutput::render_live_again(int64_t back, int64_t first_out_ns, float* out) {
  LiveKey* key = live();
  const int64_t end = renderer_.position();
  const int64_t from = std::max(end - back, renderer_.rewind_floor());
  if (!key || idle_stopped_.load(std::memory_order_acquire) || from >= end ||
      !key->edge_waiting() || !key->rewind(static_cast<size_t>(end - from)))
    return 0;
  const auto n = static_cast<size_t>(end - from);
  for (size_t i = 0; i < n; ++i)
    out[i] = kept_base_[static_cast<size_t>(from + static_cast<int64_t>(i)) & (kKept - 1)];
  key->mix(out, n, LiveKey::Timeline{from, first_out_ns, false, steady_ns(), true});
  keep(nullptr, out, from, n);
  return n;
}

bool StreamToneOutput::next_starts_run_by(int64_t from) {
  ToneRequest request;
  if (!requests_.peek(request) || request.ticks == 0.0f || !ToneRenderer::audible(request))
    return false;
  return follows_listener() ? renderer_.run_starts_by(from)
                            : renderer_.starts_run() && renderer_.sound_end() <= from;
}

size_t StreamToneOutput::render_again(int64_t back, int64_t first_out_ns, float* out,
                                      bool* where_read) {
  const int64_t end = renderer_.position();
  const int64_t from = std::max(end - back, renderer_.rewind_floor());
  RenderMix* mix = renderer_.mix();
  if ((mix && !mix->can_mix_again(from, end)) || idle_stopped_.load(std::memory_order_acquire) ||
      from >= end)
    return 0;
  // Further back than the renderer keeps: from its floor, which leaves later.
  first_out_ns += (from - (end - back)) * 1'000'000'000 / kSampleHz;
  ToneRequest request;
  if (!requests_.peek(request)) return 0;
  // Only what would change what is already rendered: a cut, or a tone that
  // would otherwise wait for the end of the silence rendered ahead; while
  // following the listener, every request, each in its place.
  const bool cut = request.ticks == 0.0f;
  const bool follow = follows_listener();
  if (!cut && !follow &&
      !(ToneRenderer::audible(request) && renderer_.starts_run() && renderer_.sound_end() <= from))
    return 0;
  // Moved as a whole with what follows it: only a tone that starts a run.
  const bool moved = where_read && *where_read && next_starts_run_by(from);
  if (where_read) *where_read = moved;
  requests_.pop(request);
  if (!moved) publish_heard(from, first_out_ns);
  int64_t again = from;  // the first sample rendered again
  int64_t start = 0;
  if (cut) {
    renderer_.rewind_to(from);
    start = renderer_.cut_unheard();
  } else if (follow) {
    again = renderer_.rewind_for(request, from);
    start = renderer_.submit(request);
  } else {
    renderer_.rewind_to(from);
    start = renderer_.submit(request);
  }
  watch_start_ = renderer_.latest_onset();
  watch_output_ns_.store(0, std::memory_order_relaxed);
  last_start_.store(start, std::memory_order_relaxed);
  const uint64_t took = 1 + take_requests();
  const auto n = static_cast<size_t>(end - again);
  renderer_.render_voice(out, n);
  if (mix) mix->mix_again(out, n, again);
  // What the live tone added stays as it was heard.
  for (size_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(again + static_cast<int64_t>(i)) & (kKept - 1);
    const float heard = kept_heard_[at] - kept_base_[at] + out[i];
    kept_base_[at] = out[i];
    kept_heard_[at] = heard;
    out[i] = heard;
  }
  if (moved) {
    forget_heard();
  } else if (watch_start_ >= again && watch_start_ < end) {
    watch_output_ns_.store(first_out_ns + (watch_start_ - from) * 1'000'000'000 / kSampleHz);
    watch_start_ = -1;
  }
  publish();
  processed_.store(processed_.load(std::memory_order_relaxed) + took, std::memory_order_release);
  wake(false);
  return n;
}

void StreamToneOutput::publish_heard(int64_t sample, int64_t ns) {
  const uint32_t seq = heard_seq_.load(std::memory_order_relaxed);
  heard_seq_.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  heard_sample_.store(sample, std::memory_order_relaxed);
  heard_ns_.store(ns, std::memory_order_relaxed);
  heard_seq_.store(seq + 2, std::memory_order_release);
  heard_known_.store(true, std::memory_order_release);
  // A request rendered while the device had not reported: its time now.
  if (watch_start_ >= 0 && watch_start_ < renderer_.position()) {
    watch_output_ns_.store(ns + (watch_start_ - sample) * 1'000'000'000 / kSampleHz);
    watch_start_ = -1;
  }
}

bool StreamToneOutput::heard_anchor(int64_t& sample, int64_t& ns) const {
  for (;;) {
    if (!heard_known_.load(std::memory_order_acquire)) return false;
    const uint32_t seq = heard_seq_.load(std::memory_order_acquire);
    if (seq & 1) continue;
    sample = heard_sample_.load(std::memory_order_relaxed);
    ns = heard_ns_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (heard_seq_.load(std::memory_order_relaxed) == seq) return true;
  }
}

template <typename Done>
bool StreamToneOutput::await(int64_t position, uint64_t processed, Done done) {
  want_position_.store(position);
  want_processed_.store(processed);
  for (;;) {
    // Set before looking, so a callback that changes things after the look
    // posts the semaphore.
    waiting_.store(true);
    if (done() || idle_stopped_.load()) {
      waiting_.store(false);
      return true;
    }
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t ns = deadline.tv_nsec + kWaitSliceNs;
    deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (::sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
    waiting_.store(false);
    if (done() || idle_stopped_.load()) return true;
    if (!healthy()) {
      close_stream(true);
      return false;
    }
  }
}

bool StreamToneOutput::healthy() {
  if (failed()) return false;
  if (idle_stopped_) return true;
  if (std::string trouble = stream_trouble(); !trouble.empty()) {
    failure_ = trouble;
  } else if (steady_ns() - last_callback_ns_.load() >
             kStallLimitNs + static_cast<int64_t>(tail_latency_s() * 1e9)) {
    failure_ = "el dispositivo de sonido no responde";
  }
  return !failed();
}

int64_t StreamToneOutput::submit_here(const ToneRequest& request) {
  const int64_t start = renderer_.submit(request);
  watch_start_ = renderer_.latest_onset();  // its first sample out: where its rise begins
  watch_output_ns_.store(0);
  last_start_.store(start);
  processed_.store(processed_.load() + 1);
  publish();
  return start;
}

void StreamToneOutput::settle() {
  if (paced_ || !idle_stopped_.load(std::memory_order_acquire)) return;
  pause_stream();
  // Requests handed over after the callback's last buffer: they will sound
  // after a restart, so they start after its pre-roll.
  ToneRequest request;
  bool held = false;
  while (requests_.pop(request)) {
    if (!held) renderer_.hold_until(renderer_.position() + pre_roll(timing_.restart_pre_roll));
    held = true;
    submit_here(request);
  }
  paced_.emplace(clock_, nullptr, lead_.load(), std::move(renderer_), idle_stopped_ns_);
}

bool StreamToneOutput::restart() {
  if (paced_) {
    renderer_ = paced_->take_renderer();
    paced_.reset();
  }
  started_at_ = renderer_.position();
  publish();
  last_callback_ns_ = steady_ns();
  idle_stopped_.store(false, std::memory_order_release);
  std::string error;
  if (resume_stream(error)) {
    last_callback_ns_ = steady_ns();
    return true;
  }
  failure_ = error;
  close_stream(true);
  return false;
}

bool StreamToneOutput::wait_until(int64_t sample) {
  for (;;) {
    if (paced_) {
      paced_->wait_until_sample(sample);
      return true;
    }
    if (!await(sample, UINT64_MAX,
               [&] { return position_.load(std::memory_order_acquire) >= sample; }))
      return false;
    if (!idle_stopped_.load()) return true;
    settle();
  }
}

bool StreamToneOutput::wait_heard(int64_t sample, bool* followed) {
  for (;;) {
    settle();
    int64_t at = 0, at_ns = 0;
    if (followed) *followed = false;
    // Just started, the device reports within a few milliseconds.
    for (int i = 0; i < 200 && !paced_ && follows_listener() && !heard_anchor(at, at_ns); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (paced_ || !follows_listener() || !heard_anchor(at, at_ns)) return wait_until(sample);
    if (followed) *followed = true;
    const int64_t due = at_ns + (sample - at) * 1'000'000'000 / kSampleHz;
    const int64_t now = steady_ns();
    if (now >= due) return true;
    // On the clock: the device's callback need not wake this thread.
    const int64_t until = std::min(due, now + kHeardSliceNs);
    const timespec deadline{static_cast<time_t>(until / 1'000'000'000),
                            static_cast<long>(until % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    if (!healthy()) {
      close_stream(true);
      return false;
    }
  }
}

void StreamToneOutput::promote_audio_thread() {
  const pid_t thread = audio_thread_.load(std::memory_order_relaxed);
  if (thread == 0 || thread == realtime_thread_) return;
  realtime_thread_ = thread;  // asked once a thread, granted or not
  make_realtime(thread);
}

void StreamToneOutput::sound(const ToneRequest& request) {
  if (failed() || released_) return;
  promote_audio_thread();
  const bool audible = ToneRenderer::audible(request);
  settle();
  if (paced_) {
    if (!audible) {
      paced_->sound(request);
      return;
    }
    // Queued before the stream starts, so the first callback finds it.
    renderer_ = paced_->take_renderer();
    renderer_.hold_until(renderer_.position() + pre_roll(timing_.restart_pre_roll));
    paced_.reset();
    ++pushed_;  // counted as handed over, or the next request would not wait for its turn
    const int64_t start = submit_here(request);
    if (restart()) wait_heard(start - lead_.load());
    return;
  }
  if (hand_over({&request, 1})) wait_turn(audible);
}

void StreamToneOutput::wait_turn(bool audible) {
  settle();  // it may have stopped for silence before taking the requests
  const int64_t start = last_start_.load();
  if (paced_ && audible && !restart()) return;
  wait_heard(start - lead_.load());
}

bool StreamToneOutput::hand_over(std::span<const ToneRequest> requests) {
  const bool follow = follows_listener();
  if (follow) hold_callback();
  bool changes = follow;
  for (const ToneRequest& request : requests) {
    while (!requests_.push(request)) {
      // Never with a program that waits for its requests; but never block here.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++pushed_;
    changes = changes || ToneRenderer::audible(request) || request.ticks == 0.0f;
  }
  if (changes) request_handed_over(requests.back().ticks == 0.0f);
  if (follow) release_callback();
  return await(INT64_MAX, pushed_,
               [&] { return processed_.load(std::memory_order_acquire) >= pushed_; });
}

void StreamToneOutput::sound_each(std::span<const ToneRequest> requests) {
  if (failed() || released_) return;
  settle();
  // One hand-over only while following, with the stream running, and for
  // what the queue holds at once; else one request at a time.
  const bool cut = std::any_of(requests.begin(), requests.end(),
                               [](const ToneRequest& r) { return r.ticks == 0.0f; });
  if (paced_ || !follows_listener() || cut || requests.size() > kQueued) {
    DeviceToneOutput::sound_each(requests);
    return;
  }
  if (requests.empty()) return;
  promote_audio_thread();
  if (hand_over(requests))
    wait_turn(std::any_of(requests.begin(), requests.end(), ToneRenderer::audible));
}

void StreamToneOutput::drain() {
  if (failed() || released_) return;
  settle();
  if (paced_) {
    paced_->drain();
    return;
  }
  if (follows_listener()) {
    bool followed = false;
    if (!wait_heard(end_.load(), &followed) || paced_) return;
    if (followed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
  }
  if (!wait_until(end_.load()) || paced_) return;
  // The last samples are rendered; let them come out of the device (its
  // reported latency is not always all of it).
  std::this_thread::sleep_for(std::chrono::duration<double>(tail_latency_s()) +
                              std::chrono::milliseconds(10));
}

void StreamToneOutput::release() {
  if (failed() || released_) return;
  settle();
  close_stream(false);
  if (paced_) {
    renderer_ = paced_->take_renderer();
    paced_.reset();
  }
  requests_.clear();
  renderer_.clear();
  released_ = true;
}

void StreamToneOutput::reacquire() {
  if (failed() || !released_) return;
  released_ = false;
  // What was keyed while the device was given up was not heard.
  if (LiveKey* live = live_.load()) live->discard();
  std::string error;
  if (!start(error)) failure_ = error;
}

void StreamToneOutput::attach_live(LiveKey* key) {
  if (failed()) return;
  // Before the stream starts again, or its first buffer stops it.
  live_.store(key, std::memory_order_release);
  live_changed(key);
  if (released_ || !key) return;
  settle();
  if (paced_) restart();
}

void StreamToneOutput::use_lead(SoundProfile p) {
  const bool interactive = p == SoundProfile::interactive;
  lead_.store(interactive && !can_follow_ ? timing_.lead_samples : timing_.scheduled_lead_samples);
  follows_.store(can_follow_, std::memory_order_release);
  idle_stop_samples_.store(interactive ? kInteractiveIdleStopSamples : kIdleStopSamples);
}

void StreamToneOutput::use_profile(SoundProfile profile) {
  if (profile == profile_) return;
  profile_ = profile;
  // A larger lead at once; a smaller one once the buffers are small.
  if (profile == SoundProfile::scheduled) use_lead(profile);
  if (failed() || released_) return;
  settle();
  if (paced_) use_lead(profile);  // nothing plays: the stream starts again in it
  apply_profile();
  // A device changing its buffers may ask for nothing until what it holds
  // has played: that is no stall.
  last_callback_ns_.store(steady_ns());
}

ToneRenderer StreamToneOutput::take_renderer() {
  // The stream is closed: what it had not taken yet is queued here.
  ToneRequest request;
  while (!paced_ && requests_.pop(request)) renderer_.submit(request);
  if (paced_) {
    ToneRenderer taken = paced_->take_renderer();
    paced_.reset();
    return taken;
  }
  return std::move(renderer_);
}

}  // namespace kv
