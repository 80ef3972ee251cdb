#include "audio/spsc_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "audio/ring_deque.h"

namespace kv {
namespace {

// Items come out in order; a full queue refuses, an empty one gives nothing.
TEST(SpscQueue, KeepsOrderAndRefusesWhenFull) {
  SpscQueue<int, 4> q;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
  EXPECT_FALSE(q.push(4));
  int v = -1;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, i);
  }
  EXPECT_FALSE(q.pop(v));
}

// One thread pushes, another pops: nothing lost, duplicated or reordered.
TEST(SpscQueue, TwoThreadsPassEveryItemInOrder) {
  SpscQueue<int, 16> q;
  constexpr int kItems = 200000;
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i)
      while (!q.push(i)) std::this_thread::yield();
  });
  int expected = 0, v = 0;
  while (expected < kItems) {
    if (!q.pop(v)) continue;
    ASSERT_EQ(v, expected);
    ++expected;
  }
  producer.join();
}

// The ring keeps deque order through wrap-around and growth, at both ends.
TEST(RingDeque, BehavesAsADequeThroughWrapAndGrowth) {
  RingDeque<int> d;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) d.push_back(i);
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(d.front(), i);
      d.pop_front();
    }
  }
  EXPECT_EQ(d.capacity(), RingDeque<int>::kInitialCapacity);
  for (int i = 0; i < 200; ++i) d.push_back(i);
  d.push_front(-1);
  EXPECT_EQ(d.size(), 201u);
  EXPECT_EQ(d.front(), -1);
  EXPECT_EQ(d.back(), 199);
  d.pop_back();
  int want = -1;
  for (int v : d) EXPECT_EQ(v, want++);
  EXPECT_EQ(want, 199);
  d.clear();
  EXPECT_TRUE(d.empty());
}

}  // namespace
}  // namespace kv
