#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "keying/real_cat.h"
#include "platform/notice_lines.h"

namespace kv {

namespace {

// Every exchange with the daemon is bounded: the connection, each command's
// sending and its whole reply line, so a daemon (or anything else on that
// port) that answers slowly, never, or with an endless line cannot hold the
// program.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 2000;
constexpr size_t kMaxReplyBytes = 1024;  // rigctld's replies are a few dozen

int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// rigctld's line protocol: one command a line, "RPRT n" back for commands
// that set something (n < 0: a Hamlib error).
class RigctldLink : public CatLink {
 public:
  explicit RigctldLink(int fd) : fd_(fd) {}
  ~RigctldLink() override { ::close(fd_); }

  // "b" takes the rest of the line as the text, blanks included.
  bool send_morse(std::string_view text, std::string& error) override {
    return command("b" + std::string(text), error);
  }
  bool stop_morse(std::string& error) override { return command("\\stop_morse", error); }
  bool set_speed(int wpm, std::string& error) override {
    return command("L KEYSPD " + std::to_string(wpm), error);
  }

  // True when the daemon answers at all (a value line or RPRT).
  bool probe(std::string& error) {
    std::string reply;
    return write_line("l KEYSPD", error) && read_line(reply, error);
  }

  bool command(const std::string& line, std::string& error) {
    if (!write_line(line, error)) return false;
    std::string reply;
    if (!read_line(reply, error)) return false;
    if (reply.rfind("RPRT ", 0) != 0) {
      error = "rigctld responde \"" + notice_quote(reply) + "\"";
      return false;
    }
    const int code = std::atoi(reply.c_str() + 5);
    if (code != 0) {
      error = "rigctld rechaza \"" + line + "\" (RPRT " + std::to_string(code) + ")";
      return false;
    }
    return true;
  }

 private:
  bool write_line(const std::string& line, std::string& error) {
    const std::string out = line + "\n";
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) {
        error = std::string("rigctld no contesta: ") + std::strerror(errno);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

  bool read_line(std::string& line, std::string& error) {
    const int64_t deadline = now_ms() + kReplyTimeoutMs;
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos && nl <= kMaxReplyBytes) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (buffer_.size() > kMaxReplyBytes) {
        buffer_.clear();
        error = "rigctld responde sin fin de línea: no es rigctld";
        return false;
      }
      const int64_t left = deadline - now_ms();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
        error = "rigctld no contesta";
        return false;
      }
      char chunk[256];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        error = "rigctld cerró la conexión";
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  int fd_;
  std::string buffer_;
};

// A connection within the time limit, whatever the address family.
int connect_to(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    error = "no se encuentra " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  error = "rigctld no contesta";
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int err = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t len = sizeof err;
        err = ::poll(&p, 1, kConnectTimeoutMs) == 1 &&
                      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0
                  ? err
                  : ETIMEDOUT;
      }
    }
    if (err != 0) {
      error = std::string("rigctld no contesta: ") + std::strerror(err);
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A daemon that stops reading holds a command no longer than a reply.
    timeval limit{kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  return fd;
}

}  // namespace

std::unique_ptr<CatLink> open_rigctld(const std::string& host, int port, std::string& error) {
  const int fd = connect_to(host, port, error);
  if (fd < 0) return nullptr;
  auto link = std::make_unique<RigctldLink>(fd);
  // A daemon that takes the connection but does not answer is no use either.
  if (!link->probe(error)) return nullptr;
  return link;
}

}  // namespace kv
