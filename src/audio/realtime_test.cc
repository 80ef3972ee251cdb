#include "audio/realtime.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace kv {
namespace {

// Granted or refused, the asking is quiet; when granted the thread runs
// SCHED_FIFO. A thread that is gone is refused.
TEST(Realtime, GrantedOrRefusedQuietly) {
  std::fflush(stderr);
  ::testing::internal::CaptureStderr();
  bool granted = false;
  int policy = -1;
  std::thread t([&] {
    const pid_t tid = this_thread_id();
    granted = make_realtime(tid);
    policy = ::sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
  });
  t.join();
  EXPECT_FALSE(make_realtime(0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  if (granted) {
    EXPECT_EQ(policy, SCHED_FIFO);
  }
}

}  // namespace
}  // namespace kv
