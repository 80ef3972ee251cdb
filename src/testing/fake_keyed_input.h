// A key on the fake platform's virtual clock: edges scripted at virtual
// times arrive as the clock reaches them; waiting moves the clock.
#pragma once

#include <cstdint>
#include <deque>

#include "paddle/key_input.h"
#include "testing/fake_platform.h"

namespace kv::testing {

inline constexpr int64_t counts_to_ns(int64_t counts) {
  return counts * 1'000'000'000 / static_cast<int64_t>(kTimerHz);
}

class FakeKeyedInput : public KeyedInput {
 public:
  // With `keyboard`, each edge ends a wait for keys as it comes.
  explicit FakeKeyedInput(VirtualClock& clock, FakeKeyboard* keyboard = nullptr)
      : clock_(clock), keyboard_(keyboard) {
    if (keyboard_) keyboard_->next_wake = [this] { return next_edge_counts(); };
  }
  ~FakeKeyedInput() override {
    if (keyboard_) keyboard_->next_wake = nullptr;
  }
  FakeKeyedInput(const FakeKeyedInput&) = delete;
  FakeKeyedInput& operator=(const FakeKeyedInput&) = delete;

  std::optional<KeyEdge> next_edge(int timeout_ms) override {
    const int64_t deadline_ns = now_ns() + int64_t{timeout_ms > 0 ? timeout_ms : 0} * 1'000'000;
    if (edges_.empty() || edges_.front().at_ns > deadline_ns) {
      clock_.advance_to(clock_.now() + ms(timeout_ms > 0 ? timeout_ms : 0));
      return std::nullopt;
    }
    KeyEdge e = edges_.front();
    edges_.pop_front();
    if (e.at_ns > now_ns())
      clock_.advance_to(e.at_ns * static_cast<int64_t>(kTimerHz) / 1'000'000'000);
    return e;
  }
  int64_t now_ns() override { return counts_to_ns(clock_.now()); }
  void set_wpm(int wpm) override { wpm_set.push_back(wpm); }
  void release() override { ++releases; }

  // The key goes down at `down_ns` and up at `up_ns` (virtual ns, in order).
  void key(int64_t down_ns, int64_t up_ns) {
    edges_.push_back({true, down_ns});
    edges_.push_back({false, up_ns});
  }
  bool empty() const { return edges_.empty(); }
  // The virtual time the next edge has come by, or INT64_MAX.
  int64_t next_edge_counts() const {
    if (edges_.empty()) return INT64_MAX;
    constexpr auto kHz = static_cast<int64_t>(kTimerHz);
    return (edges_.front().at_ns * kHz + 999'999'999) / 1'000'000'000;
  }

  std::vector<int> wpm_set;
  int releases = 0;

 private:
  VirtualClock& clock_;
  FakeKeyboard* keyboard_;
  std::deque<KeyEdge> edges_;
};

}  // namespace kv::testing
