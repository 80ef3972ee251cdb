// A fixed-capacity queue between one producer thread and one consumer
// thread, lock-free and wait-free on both sides: the program hands tone
// requests to the audio callback through it, so the callback never waits
// for the program.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace kv {

template <typename T, size_t N>
class SpscQueue {
  static_assert(N > 0 && (N & (N - 1)) == 0, "capacity must be a power of two");

 public:
  // Producer only. False when full.
  bool push(const T& value) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == N) return false;
    items_[head % N] = value;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  // Consumer only. False when empty.
  bool pop(T& value) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    value = items_[tail % N];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Consumer only: the next value without taking it. False when empty.
  bool peek(T& value) const {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    value = items_[tail % N];
    return true;
  }
  // Either side, when the other is not running (a stopped stream).
  void clear() { tail_.store(head_.load()); }

 private:
  alignas(64) std::atomic<size_t> head_{0};  // next slot the producer fills
  alignas(64) std::atomic<size_t> tail_{0};  // next slot the consumer reads
  std::array<T, N> items_{};
};

}  // namespace kv
