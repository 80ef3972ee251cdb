// The real rig links: libhamlib with its dummy rig (model 1), and rigctld
// refused or answering.
#include "keying/real_cat.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kv {
namespace {

TEST(Hamlib, DummyRigTakesTextSpeedAndStop) {
  std::string error;
  auto rig = open_hamlib(1, "/dev/null", 0, error);
  ASSERT_TRUE(rig) << error;
  EXPECT_TRUE(rig->set_speed(25, error)) << error;
  EXPECT_TRUE(rig->send_morse("CQ DE Q0XYZ", error)) << error;
}

TEST(Hamlib, UnknownModelIsNamed) {
  std::string error;
  EXPECT_FALSE(open_hamlib(987654, "/dev/null", 0, error));
  EXPECT_NE(error.find("987654"), std::string::npos) << error;
}

TEST(Hamlib, PortThatDoesNotOpenIsNamed) {
  std::string error;
  // A serial rig (Kenwood TS-590S) on a port that does not exist.
  EXPECT_FALSE(open_hamlib(2031, "/nonexistent/ttyUSB9", 9600, error));
  EXPECT_NE(error.find("/nonexistent/ttyUSB9"), std::string::npos) << error;
}

// Nobody listens on the port: the answer comes at once, not after a hang.
TEST(Rigctld, RefusedConnectionIsToldQuickly) {
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open_rigctld("127.0.0.1", 1, error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(error.find("rigctld"), std::string::npos) << error;
}

TEST(Rigctld, UnknownHostIsNamed) {
  std::string error;
  EXPECT_FALSE(open_rigctld("no-such-host.invalid", 4532, error));
  EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv
