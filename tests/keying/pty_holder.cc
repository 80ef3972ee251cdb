// For the keying tests: "pty_holder" opens a pseudo-terminal, prints the
// name of its slave side (the "serial port") and keeps it alive until its
// standard input closes; "pty_holder now" prints CLOCK_MONOTONIC in ns;
// "pty_holder serve MODE" listens on 127.0.0.1 (a free port, printed) for a
// rig link that misbehaves, until its standard input closes:
//   stream  streams bytes and never ends a line
//   silent  takes what is sent and never answers
//   mute    answers the first line with "RPRT 0", then never again
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int serve(const std::string& mode) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 1;
  std::printf("%d\n", ntohs(a.sin_port));
  std::fflush(stdout);
  int conn = -1;
  bool answered = false;
  char buf[4096];
  for (;;) {
    pollfd p[3] = {{0, POLLIN, 0}, {listener, POLLIN, 0}, {conn, POLLIN, 0}};
    if (poll(p, conn >= 0 ? 3 : 2, mode == "stream" && conn >= 0 ? 1 : 100) < 0) return 1;
    if ((p[0].revents & (POLLIN | POLLHUP)) && read(0, buf, sizeof buf) <= 0) return 0;
    if (p[1].revents & POLLIN) {
      if (conn >= 0) close(conn);
      conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      answered = false;
    }
    if (conn < 0) continue;
    if (p[2].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n <= 0) {
        close(conn);
        conn = -1;
        continue;
      }
      if (mode == "mute" && !answered && std::memchr(buf, '\n', static_cast<size_t>(n))) {
        answered = true;
        (void)!send(conn, "RPRT 0\n", 7, MSG_NOSIGNAL);
      }
    }
    if (mode == "stream") {
      std::memset(buf, 'x', sizeof buf);
      (void)!send(conn, buf, sizeof buf, MSG_NOSIGNAL);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "now") == 0) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "serve") == 0) return serve(argv[2]);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  std::printf("%s\n", ptsname(master));
  std::fflush(stdout);
  // Whatever the program writes to its "port" is read and dropped.
  char buf[256];
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (;;) {
    while (read(master, buf, sizeof buf) > 0) {
    }
    fd_set in;
    FD_ZERO(&in);
    FD_SET(0, &in);
    timeval tv{0, 100000};
    if (select(1, &in, nullptr, nullptr, &tv) > 0 && read(0, buf, sizeof buf) <= 0) return 0;
  }
}
