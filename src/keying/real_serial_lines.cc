#include "keying/real_serial_lines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/signal_release.h"

namespace kv {

namespace {

// The open port, for a signal handler to reach.
std::atomic<int> g_port_fd{-1};
// Set when a signal lowered the lines: nothing raises them until the keyer
// has caught up (its next all-low setting), so that a change the keying
// thread was making as the signal came cannot undo it.
std::atomic<bool> g_held{false};

// As at start: both lines low, the kernel to lower them when we die.
void retake_port_from_signal() {
  const int fd = g_port_fd.load();
  if (fd < 0) return;
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &bits);
  termios mode{};
  if (tcgetattr(fd, &mode) == 0) {
    mode.c_cflag |= HUPCL | CLOCAL;
    tcsetattr(fd, TCSANOW, &mode);
  }
}

int line_bit(ModemLine line) {
  switch (line) {
    case ModemLine::kDtr:
      return TIOCM_DTR;
    case ModemLine::kRts:
      return TIOCM_RTS;
    case ModemLine::kNone:
      break;
  }
  return 0;
}

}  // namespace

void lower_key_lines_from_signal() {
  const int fd = g_port_fd.load();
  if (fd < 0) return;
  g_held.store(true);
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &bits);
  // A change the keying thread had begun is done by now: lower again.
  timespec pause{0, 1'000'000};
  nanosleep(&pause, nullptr);
  ioctl(fd, TIOCMBIC, &bits);
}

std::unique_ptr<SerialKeyLines> SerialKeyLines::open(const std::string& path, ModemLine key,
                                                     ModemLine ptt, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no se puede abrir el puerto: ") + std::strerror(errno);
    return nullptr;
  }
  // Linux has just raised DTR and RTS: a rig wired to them would key now.
  int bits = TIOCM_DTR | TIOCM_RTS;
  termios mode{};
  if (ioctl(fd, TIOCMBIC, &bits) != 0 || tcgetattr(fd, &mode) != 0) {
    error = "no es un puerto serie";
    ::close(fd);
    return nullptr;
  }
  mode.c_cflag |= HUPCL | CLOCAL;
  if (tcsetattr(fd, TCSANOW, &mode) != 0) {
    error = std::string("no se puede preparar el puerto: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  g_port_fd.store(fd);
  // A stop signal or a crash lowers the lines too before the process ends
  // (HUPCL would, a moment later, when the kernel closes the port).
  add_signal_release(lower_key_lines_from_signal);
  add_signal_resume(retake_port_from_signal);
  return std::unique_ptr<SerialKeyLines>(new SerialKeyLines(fd, line_bit(key), line_bit(ptt)));
}

SerialKeyLines::SerialKeyLines(int fd, int key_bit, int ptt_bit)
    : fd_(fd), key_bit_(key_bit), ptt_bit_(ptt_bit) {}

SerialKeyLines::~SerialKeyLines() {
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd_, TIOCMBIC, &bits);
  g_port_fd.store(-1);
  ::close(fd_);
}

void SerialKeyLines::set(LineState state, int64_t) {
  // Only the lines that change: on a USB adapter each call is a USB
  // transfer, and reading the lines first would be one more.
  const int want = (state.key ? key_bit_ : 0) | (state.ptt ? ptt_bit_ : 0);
  if (g_held.load()) {
    // A signal lowered both lines; they stay so until the keyer starts afresh.
    raised_ = 0;
    if (want != 0) return;
    g_held.store(false);
    return;
  }
  int lower = raised_ & ~want;
  int raise = want & ~raised_;
  if (lower != 0) ioctl(fd_, TIOCMBIC, &lower);
  if (raise != 0) ioctl(fd_, TIOCMBIS, &raise);
  raised_ = want;
  if (raise != 0 && g_held.load()) {
    int bits = TIOCM_DTR | TIOCM_RTS;  // the signal came as we raised them
    ioctl(fd_, TIOCMBIC, &bits);
    raised_ = 0;
  }
}

}  // namespace kv
