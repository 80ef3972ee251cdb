// A double-ended queue in one ring of slots, allocated up front: pushing and
// popping within its capacity never allocates, so an audio callback may use
// it. It grows (allocating) only when pushed past its capacity, which a
// renderer fed a few requests ahead never is.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kv {

template <typename T>
class RingDeque {
 public:
  static constexpr size_t kInitialCapacity = 64;

  RingDeque() : slots_(kInitialCapacity) {}

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  size_t capacity() const { return slots_.size(); }

  T& front() { return slots_[first_]; }
  const T& front() const { return slots_[first_]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }
  T& operator[](size_t i) { return slots_[(first_ + i) % slots_.size()]; }
  const T& operator[](size_t i) const { return slots_[(first_ + i) % slots_.size()]; }

  void push_back(T value) {
    if (size_ == slots_.size()) grow();
    (*this)[size_] = std::move(value);
    ++size_;
  }
  void push_front(T value) {
    if (size_ == slots_.size()) grow();
    first_ = (first_ + slots_.size() - 1) % slots_.size();
    slots_[first_] = std::move(value);
    ++size_;
  }
  void pop_front() {
    first_ = (first_ + 1) % slots_.size();
    --size_;
  }
  void pop_back() { --size_; }
  void clear() { first_ = size_ = 0; }

  template <typename Q, typename D>
  class Iter {
   public:
    Iter(Q* q, size_t i) : q_(q), i_(i) {}
    auto& operator*() const { return (*q_)[i_]; }
    auto* operator->() const { return &(*q_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }
    bool operator!=(const Iter& o) const { return i_ != o.i_; }

   private:
    Q* q_;
    size_t i_;
  };
  using iterator = Iter<RingDeque, T>;
  using const_iterator = Iter<const RingDeque, const T>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  void grow() {
    std::vector<T> bigger(slots_.size() * 2);
    for (size_t i = 0; i < size_; ++i) bigger[i] = std::move((*this)[i]);
    slots_ = std::move(bigger);
    first_ = 0;
  }

  std::vector<T> slots_;
  size_t first_ = 0;
  size_t size_ = 0;
};

}  // namespace kv
