// A key's sidetone: edges come in from any thread (a keyer's), and whichever
// output plays at the moment mixes the tone into what it renders.
//
// The tone rises when the key goes down and falls when it comes up, each
// edge a raised cosine of ToneRenderer::kEdgeSamples beginning at the edge,
// so at half amplitude every element keeps its keyed length. An edge that
// comes back before its opposite has finished turns the curve round where
// it stands: never a jump. The first key-down after a pause sounds in the
// first buffer rendered after it; the edges that follow keep their spacing
// from it as keyed (the output's lag stays the same through a run of
// elements) unless rendering falls behind, when they are heard as soon as
// they can be.
#pragma once

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ports.h"

namespace kv {

class LiveKey final : public LiveTone {
 public:
  LiveKey();
  ~LiveKey() override;
  LiveKey(const LiveKey&) = delete;
  LiveKey& operator=(const LiveKey&) = delete;

  void key(bool down, int hz, int64_t at_ns) override;
  int64_t last_onset_ns() override { return onset_ns_.load(std::memory_order_acquire); }
  void wake_output() override {
    if (waker_) waker_();
  }
  // What wake_output() does: the owner's, set before the tone is handed out.
  void set_waker(std::function<void()> waker) { waker_ = std::move(waker); }

  // How sample numbers meet the clock for the renderer that mixes the tone.
  struct Timeline {
    int64_t first_sample;  // the first sample of this buffer, as the renderer counts
    int64_t first_ns;      // CLOCK_MONOTONIC ns at which that sample is heard
    // Paced outputs know which sample each instant is (first_sample is
    // now at `now_ns`) and put every edge at its own time; devices hear the
    // first edge of a run as soon as they can and keep the spacing of the rest.
    bool exact;
    int64_t now_ns;  // the present, on the same clock
    // Samples rendered again at once for an edge just keyed (an output that
    // writes over what its device holds): the edge's lag is only this
    // timeline's, not a buffer's.
    bool again = false;
  };

  // The rendering side: one thread at a time (an audio callback, a paced
  // output). Adds the tone to out[0, frames), within -1..1.
  void mix(float* out, size_t frames, const Timeline& timeline);
  // True while the tone sounds or an edge waits to be rendered: an output
  // must keep rendering.
  bool sounding() const;
  // True while the tone is heard or an edge taken waits for its sample (the
  // rendering side's state; edges keyed but not taken yet are not counted).
  bool rendering() const { return down_ || envelope_ > 0 || pending_count_ > 0; }
  // Renders nothing but keeps the state as if `frames` had been mixed and
  // heard (no one listens: a silent output).
  void skip(size_t frames, const Timeline& timeline);

  // Rendering again, for an output that writes over what its device has not
  // played: goes back `frames` samples and returns true when the tone did
  // not change over them and no edge waits placed (it then renders them
  // again as they were, and an edge keyed since lands in them); false, and
  // nothing changes, otherwise. Only the rendering side.
  bool rewind(size_t frames);
  // An edge keyed and not yet taken by the rendering side.
  bool edge_waiting() const {
    return slots_[tail_ % kQueue].seq.load(std::memory_order_acquire) == tail_ + 1 ||
           overflow_.load(std::memory_order_acquire);
  }
  // Set by an output that renders again for each edge: key() then makes
  // edge_fd() readable (an eventfd, the key's own for its whole life, so
  // that no write can reach a descriptor closed and reused), and only such
  // renderings set how late an edge may be heard.
  void notify_edges(bool on) { notify_.store(on, std::memory_order_release); }
  int edge_fd() const { return edge_fd_; }

  // Forgets edges not yet rendered and silences the tone at once: for a
  // rendering side that starts over (the device was given up meanwhile).
  // Only while nothing renders.
  void discard();

  // Set by a rendering side that sleeps until an edge comes: key() then
  // posts edge_arrived() once per edge.
  void want_wakeups(bool want) { wake_wanted_.store(want, std::memory_order_release); }
  sem_t* edge_arrived() { return &edge_sem_; }

 private:
  std::function<void()> waker_;
  struct Edge {
    int64_t at_ns = 0;
    int hz = 0;
    bool down = false;
  };
  // Bounded, any number of producers, one consumer (sequence numbers per
  // slot); a full queue drops the edge, and the consumer's reconcile()
  // still follows the key's latest state so no tone is left hanging.
  struct Slot {
    std::atomic<uint64_t> seq{0};
    Edge edge;
  };
  static constexpr size_t kQueue = 256;
  bool pop(Edge& e);
  void note_lead(const Timeline& timeline);
  void take_edges(const Timeline& timeline);
  void add_pending(const Edge& e, const Timeline& timeline);
  int64_t place(const Edge& e, const Timeline& timeline);
  void render(float* out, size_t frames, const Timeline& timeline, bool write);

  std::array<Slot, kQueue> slots_;
  alignas(64) std::atomic<uint64_t> head_{0};  // producers
  alignas(64) uint64_t tail_ = 0;              // consumer
  std::atomic<uint32_t> latest_{0};            // the key's latest state: hz << 1 | down
  std::atomic<bool> overflow_{false};          // an edge was dropped: follow latest_
  std::atomic<int64_t> onset_ns_{0};
  std::atomic<bool> wake_wanted_{false};
  std::atomic<bool> notify_{false};
  int edge_fd_ = -1;
  sem_t edge_sem_;

  // The consumer's own.
  struct Pending {
    int64_t sample;
    Edge edge;
  };
  static constexpr size_t kPending = 64;
  std::array<Pending, kPending> pending_{};
  size_t pending_count_ = 0;
  bool down_ = false;     // as rendered
  int64_t envelope_ = 0;  // 0..kEdgeSamples, along the raised cosine
  double phase_ = 0, step_ = 0;
  bool run_ = false;         // a run of elements is anchored
  int64_t run_lag_ns_ = 0;   // from a key's edge to its sound leaving
  int64_t last_now_ns_ = 0;  // the present at the previous buffer
  // The most lag an edge needed to be on time, this window and the one before.
  int64_t need_ns_ = 0, need_before_ns_ = 0, need_since_ns_ = 0;
  int64_t up_at_ns_ = 0;     // the latest key-up, as keyed
  int64_t rendered_to_ = 0;  // one past the last sample rendered
  int64_t steady_from_ = 0;  // the tone has not changed since this sample
};

}  // namespace kv
