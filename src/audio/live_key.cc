#include "audio/live_key.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/tone_renderer.h"
#include "audio/tone_schedule.h"

namespace kv {

namespace {

constexpr int64_t kEdge = ToneRenderer::kEdgeSamples;
// Key up this long ends a run: the next key-down is heard as soon as it can
// be, whatever the output's lag was before.
constexpr int64_t kRunGapNs = 500'000'000;
// An edge the run's timing would put further ahead than this (clocks that
// drift apart) starts a new run instead.
constexpr int64_t kMaxAheadSamples = kSampleHz / 5;
// How long the lag a run needs is remembered: over two such windows.
constexpr int64_t kNeedWindowNs = 1'000'000'000;

double envelope_gain(int64_t k) {
  if (k <= 0) return 0.0;
  if (k >= kEdge) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(k) - 0.5) /
                              static_cast<double>(kEdge));
}

int64_t ns_to_samples(int64_t ns) {
  // Split so that long sessions stay in range.
  return ns / 1'000'000'000 * kSampleHz + ns % 1'000'000'000 * kSampleHz / 1'000'000'000;
}

uint32_t pack(bool down, int hz) {
  return static_cast<uint32_t>(std::clamp(hz, 0, 32767)) << 1 | (down ? 1u : 0u);
}

}  // namespace

LiveKey::LiveKey() {
  ::sem_init(&edge_sem_, 0, 0);
  edge_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (size_t i = 0; i < kQueue; ++i) slots_[i].seq.store(i, std::memory_order_relaxed);
}

LiveKey::~LiveKey() {
  ::sem_destroy(&edge_sem_);
  if (edge_fd_ >= 0) ::close(edge_fd_);
}

void LiveKey::key(bool down, int hz, int64_t at_ns) {
  latest_.store(pack(down, hz), std::memory_order_release);
  uint64_t head = head_.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = slots_[head % kQueue];
    const uint64_t seq = slot.seq.load(std::memory_order_acquire);
    if (seq == head) {
      if (head_.compare_exchange_weak(head, head + 1, std::memory_order_relaxed)) {
        slot.edge = Edge{at_ns, hz, down};
        slot.seq.store(head + 1, std::memory_order_release);
        break;
      }
    } else if (seq < head) {
      overflow_.store(true, std::memory_order_release);  // full
      break;
    } else {
      head = head_.load(std::memory_order_relaxed);
    }
  }
  if (wake_wanted_.load(std::memory_order_acquire)) ::sem_post(&edge_sem_);
  if (notify_.load(std::memory_order_acquire) && edge_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(edge_fd_, &one, sizeof one);  // full: told already
  }
}

bool LiveKey::pop(Edge& e) {
  Slot& slot = slots_[tail_ % kQueue];
  if (slot.seq.load(std::memory_order_acquire) != tail_ + 1) return false;
  e = slot.edge;
  slot.seq.store(tail_ + kQueue, std::memory_order_release);
  ++tail_;
  return true;
}

int64_t LiveKey::place(const Edge& e, const Timeline& t) {
  const int64_t floor =
      std::max(t.first_sample, pending_count_ ? pending_[pending_count_ - 1].sample : 0);
  if (t.exact) return std::max(floor, t.first_sample + ns_to_samples(e.at_ns - t.first_ns));
  // A run keeps the lag from key to ear that its first edge had, by the
  // device's own report of when each buffer is heard.
  const bool quiet = !down_ && envelope_ == 0 && pending_count_ == 0;
  if (!run_ || (quiet && e.down && e.at_ns - up_at_ns_ >= kRunGapNs)) {
    // No less than an edge that comes just after a buffer may need, so that
    // the edges after this one are never late: devices that render several
    // buffers at a go hear an edge that much after it.
    run_ = true;
    run_lag_ns_ = std::max(t.first_ns - e.at_ns, std::max(need_ns_, need_before_ns_));
  }
  int64_t s = t.first_sample + ns_to_samples(e.at_ns + run_lag_ns_ - t.first_ns);
  if (s > t.first_sample + kMaxAheadSamples) {
    run_lag_ns_ = t.first_ns - e.at_ns;
    s = t.first_sample;
  }
  if (s < floor) {
    // Rendering fell behind: later edges keep this one's lag.
    run_lag_ns_ += (floor - s) * 1'000'000'000 / kSampleHz;
    s = floor;
  }
  return s;
}

void LiveKey::add_pending(const Edge& e, const Timeline& t) {
  if (!e.down) up_at_ns_ = e.at_ns;
  const int64_t s = place(e, t);
  if (pending_count_ == kPending) {
    // Too many edges ahead at once (never from a real key): the latest state wins.
    pending_[kPending - 1] = Pending{s, e};
    return;
  }
  pending_[pending_count_++] = Pending{s, e};
}

void LiveKey::take_edges(const Timeline& t) {
  Edge e;
  while (pop(e)) add_pending(e, t);
  if (overflow_.exchange(false, std::memory_order_acq_rel)) {
    const uint32_t latest = latest_.load(std::memory_order_acquire);
    add_pending(Edge{t.now_ns, static_cast<int>(latest >> 1), (latest & 1) != 0}, t);
  }
}

void LiveKey::note_lead(const Timeline& t) {
  if (t.exact) return;
  if (notify_.load(std::memory_order_relaxed)) {
    // Each edge is rendered again as it comes: it needs what that needs.
    if (t.again) need_ns_ = std::max(need_ns_, t.first_ns - t.now_ns);
    return;
  }
  // An edge keyed just after the previous buffer is heard from this one on.
  if (last_now_ns_ != 0 && t.now_ns - last_now_ns_ < kRunGapNs) {
    if (t.now_ns - need_since_ns_ >= kNeedWindowNs) {
      need_before_ns_ = need_ns_;
      need_ns_ = 0;
      need_since_ns_ = t.now_ns;
    }
    need_ns_ = std::max(need_ns_, t.first_ns - last_now_ns_);
  }
  last_now_ns_ = t.now_ns;
}

void LiveKey::render(float* out, size_t frames, const Timeline& t, bool write) {
  note_lead(t);
  take_edges(t);
  size_t next = 0;  // the first pending edge not applied
  for (size_t i = 0; i < frames; ++i) {
    const int64_t sample = t.first_sample + static_cast<int64_t>(i);
    while (next < pending_count_ && pending_[next].sample <= sample) {
      const Edge& e = pending_[next++].edge;
      if (e.down && envelope_ == 0) phase_ = 0;
      if (e.down && (!down_ || envelope_ == 0)) {
        onset_ns_.store(t.first_ns + static_cast<int64_t>(i) * 1'000'000'000 / kSampleHz,
                        std::memory_order_release);
      }
      down_ = e.down;
      steady_from_ = sample + 1;
      if (e.down) {
        const int hz = std::clamp(e.hz, 37, 32767);
        step_ = hz > ToneRenderer::kMaxAudibleHz
                    ? 0.0
                    : static_cast<double>(hz) / static_cast<double>(kSampleHz);
      }
    }
    if (!write && next == pending_count_ &&
        ((down_ && envelope_ == kEdge) || (!down_ && envelope_ == 0)))
      break;  // nothing changes from here on
    if (down_ && envelope_ < kEdge) {
      ++envelope_;
      steady_from_ = sample + 1;
    } else if (!down_ && envelope_ > 0) {
      --envelope_;
      steady_from_ = sample + 1;
    }
    if (!write || envelope_ == 0 || step_ == 0.0) continue;
    const double s = std::sin(2.0 * std::numbers::pi * phase_) * envelope_gain(envelope_) *
                     ToneRenderer::kAmplitude;
    out[i] = std::clamp(out[i] + static_cast<float>(s), -1.0f, 1.0f);
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
  std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(next),
            pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_), pending_.begin());
  pending_count_ -= next;
  rendered_to_ = t.first_sample + static_cast<int64_t>(frames);
}

bool LiveKey::rewind(size_t frames) {
  const int64_t to = rendered_to_ - static_cast<int64_t>(frames);
  if (pending_count_ > 0 || to < steady_from_) return false;
  // The phase runs only while the tone sounds; silent, it starts anew.
  if (envelope_ > 0 && step_ != 0.0) {
    phase_ -= step_ * static_cast<double>(frames);
    phase_ -= std::floor(phase_);
  }
  rendered_to_ = to;
  return true;
}

void LiveKey::mix(float* out, size_t frames, const Timeline& timeline) {
  render(out, frames, timeline, true);
}

void LiveKey::skip(size_t frames, const Timeline& timeline) {
  render(nullptr, frames, timeline, false);
}

bool LiveKey::sounding() const {
  return down_ || envelope_ > 0 || pending_count_ > 0 ||
         slots_[tail_ % kQueue].seq.load(std::memory_order_acquire) == tail_ + 1;
}

void LiveKey::discard() {
  Edge e;
  while (pop(e)) {
  }
  overflow_.store(false);
  pending_count_ = 0;
  last_now_ns_ = 0;
  need_ns_ = need_before_ns_ = 0;
  down_ = false;
  envelope_ = 0;
  phase_ = 0;
  run_ = false;
  steady_from_ = rendered_to_;
}

}  // namespace kv
