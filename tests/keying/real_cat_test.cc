// The real rig links: libhamlib with its dummy rig (model 1), and rigctld
// refused or answering.
#include "keying/real_cat.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// A pseudo-terminal nobody reads stands for a rig that does not answer.
struct SilentPort {
  SilentPort() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~SilentPort() { ::close(master); }
  int master = -1;
  std::string path;
};

// Hamlib's error is one short reason and the port, not its debug trace:
// the Kenwood backend gives up on a silent port within a few seconds.
TEST(Hamlib, OpenErrorIsOneShortReason) {
  SilentPort port;
  ASSERT_FALSE(port.path.empty());
  std::string error;
  EXPECT_FALSE(open_hamlib(2031, port.path, 9600, error));
  EXPECT_NE(error.find(port.path), std::string::npos) << error;
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_LT(error.size(), 100u) << error;
}

// The Icom backend tries a silent port for longer than anyone waits: the
// opening is given up at its deadline, and the user is told after a second.
TEST(Hamlib, SlowOpeningIsToldAndGivenUp) {
  SilentPort port;
  ASSERT_FALSE(port.path.empty());
  std::string error;
  int told = 0;
  std::chrono::steady_clock::duration told_after{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open_hamlib(3073, port.path, 19200, error, [&] {
    ++told;
    told_after = std::chrono::steady_clock::now() - start;
  }));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(told, 1);
  EXPECT_GE(told_after, std::chrono::milliseconds(kHamlibSlowMs));
  EXPECT_LT(told_after, std::chrono::milliseconds(kHamlibSlowMs + 500));
  EXPECT_LT(took, std::chrono::milliseconds(kHamlibOpenMs + 500));
  EXPECT_NE(error.find("no contesta"), std::string::npos) << error;
  EXPECT_NE(error.find(port.path), std::string::npos) << error;
}

// Nobody listens on the port: the answer comes at once, not after a hang.
TEST(Rigctld, RefusedConnectionIsToldQuickly) {
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open_rigctld("127.0.0.1", 1, error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(error.find("rigctld"), std::string::npos) << error;
}

// A daemon on 127.0.0.1 that takes connections and either streams bytes
// without ever ending a line, or says nothing at all.
class FakeDaemon {
 public:
  enum class Kind { kStream, kSilent };
  explicit FakeDaemon(Kind kind) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, 4) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, kind] {
      pollfd p{listen_fd_, POLLIN, 0};
      while (!stop_ && ::poll(&p, 1, 50) >= 0) {
        if (!(p.revents & POLLIN)) continue;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        char chunk[4096];
        std::fill(std::begin(chunk), std::end(chunk), 'x');
        while (!stop_ && fd >= 0) {
          if (kind == Kind::kStream &&
              ::send(fd, chunk, sizeof chunk, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EPIPE)
            break;
          pollfd q{fd, POLLIN, 0};
          if (::poll(&q, 1, 1) > 0 && ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT) == 0) break;
          std::fill(std::begin(chunk), std::end(chunk), 'x');
        }
        if (fd >= 0) ::close(fd);
      }
    });
  }
  ~FakeDaemon() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
  }
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// However the daemon misbehaves, the answer comes within a few seconds and
// says what is wrong.
TEST(Rigctld, DaemonThatNeverEndsALineOrSaysNothingIsToldQuickly) {
  for (auto kind : {FakeDaemon::Kind::kStream, FakeDaemon::Kind::kSilent}) {
    FakeDaemon daemon(kind);
    ASSERT_NE(daemon.port(), 0);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(open_rigctld("127.0.0.1", daemon.port(), error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_NE(error.find("rigctld"), std::string::npos) << error;
    EXPECT_LT(error.size(), 120u) << error;
  }
}

TEST(Rigctld, UnknownHostIsNamed) {
  std::string error;
  EXPECT_FALSE(open_rigctld("no-such-host.invalid", 4532, error));
  EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv
