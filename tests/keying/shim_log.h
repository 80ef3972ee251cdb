/* For the preloaded shims: CLOCK_MONOTONIC in ns, and one line appended to
 * the log KV_MODEM_LOG names (none when it is unset), opened for each line so
 * that the shims of one program, and the test reading it, share the file. */
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static inline long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static inline void log_line(const char* text) {
  const char* path = getenv("KV_MODEM_LOG");
  if (path == NULL) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t n = write(fd, text, strlen(text));
  (void)n;
  close(fd);
}
