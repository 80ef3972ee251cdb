/* Preloaded into a program whose "serial port" is a pseudo-terminal, which
 * has no modem lines: answers the modem-line ioctls (TIOCMGET, TIOCMSET,
 * TIOCMBIS, TIOCMBIC) on the tty named by KV_MODEM_TTY and appends each
 * change of DTR and RTS to the file KV_MODEM_LOG as
 *   <CLOCK_MONOTONIC ns> DTR=<0|1> RTS=<0|1>
 * and each tcsetattr() of that tty as "<ns> HUPCL=<0|1>". The lines start
 * raised, as Linux leaves them when a port is opened. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int g_lines = TIOCM_DTR | TIOCM_RTS;

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int is_port(int fd) {
  const char* want = getenv("KV_MODEM_TTY");
  char name[256];
  if (want == NULL || ttyname_r(fd, name, sizeof name) != 0) return 0;
  return strcmp(name, want) == 0;
}

static void log_line(const char* text) {
  const char* path = getenv("KV_MODEM_LOG");
  if (path == NULL) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t n = write(fd, text, strlen(text));
  (void)n;
  close(fd);
}

static void set_lines(int lines) {
  lines &= TIOCM_DTR | TIOCM_RTS;
  if (lines == g_lines) return;
  g_lines = lines;
  char text[96];
  snprintf(text, sizeof text, "%lld DTR=%d RTS=%d\n", now_ns(), (lines & TIOCM_DTR) ? 1 : 0,
           (lines & TIOCM_RTS) ? 1 : 0);
  log_line(text);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) &&
      is_port(fd)) {
    int* bits = (int*)arg;
    if (request == TIOCMGET) *bits = g_lines;
    if (request == TIOCMSET) set_lines(*bits);
    if (request == TIOCMBIS) set_lines(g_lines | *bits);
    if (request == TIOCMBIC) set_lines(g_lines & ~*bits);
    return 0;
  }
  static int (*real_ioctl)(int, unsigned long, ...) = NULL;
  if (real_ioctl == NULL) *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl");
  return real_ioctl(fd, request, arg);
}

int tcsetattr(int fd, int when, const struct termios* mode) {
  static int (*real_tcsetattr)(int, int, const struct termios*) = NULL;
  if (real_tcsetattr == NULL) *(void**)&real_tcsetattr = dlsym(RTLD_NEXT, "tcsetattr");
  if (is_port(fd)) {
    char text[64];
    snprintf(text, sizeof text, "%lld HUPCL=%d\n", now_ns(), (mode->c_cflag & HUPCL) ? 1 : 0);
    log_line(text);
  }
  return real_tcsetattr(fd, when, mode);
}
