// For the keying tests: "pty_holder" opens a pseudo-terminal, prints the
// name of its slave side (the "serial port") and keeps it alive until its
// standard input closes; "pty_holder now" prints CLOCK_MONOTONIC in ns.
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "now") == 0) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    return 0;
  }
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
