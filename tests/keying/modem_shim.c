/* Preloaded into a program whose "serial port" is a pseudo-terminal, which
 * has no modem lines: answers the modem-line ioctls (TIOCMGET, TIOCMSET,
 * TIOCMBIS, TIOCMBIC) on the tty named by KV_MODEM_TTY and appends each
 * change of DTR and RTS to the file KV_MODEM_LOG as
 *   <CLOCK_MONOTONIC ns> DTR=<0|1> RTS=<0|1>
 * and each tcsetattr() of that tty as "<ns> HUPCL=<0|1>". The lines start
 * raised, as Linux leaves them when a port is opened.
 *
 * A paddle on a port's inputs: on the tty named by KV_PADDLE_TTY (it may be
 * the same as KV_MODEM_TTY) TIOCMGET also gives the status inputs, which the
 * script KV_MODEM_IN (a file or a FIFO) changes, a line at a time:
 *   <ms after the previous change> <LINE>=<0|1> [<LINE>=<0|1> ...]
 * LINE is CTS, DSR, CD or RI. TIOCMIWAIT waits for the next change of the
 * lines it is asked about; TIOCGICOUNT counts the changes, so that a line
 * changed twice at once (a press shorter than a wake-up) shows only there.
 * Each change is logged as "<ns> IN CTS=<0|1> DSR=<0|1> CD=<0|1> RI=<0|1>".
 * At the script's end TIOCMIWAIT waits until a signal interrupts it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "shim_log.h"

static int g_lines = TIOCM_DTR | TIOCM_RTS;
// The paddle port's status inputs and their counts of changes.
static pthread_mutex_t g_mu = PTHREAD_MUTEX_INITIALIZER;
static int g_status = 0;
static struct serial_icounter_struct g_count;

static int is_tty(int fd, const char* variable) {
  const char* want = getenv(variable);
  char name[256];
  if (want == NULL || ttyname_r(fd, name, sizeof name) != 0) return 0;
  return strcmp(name, want) == 0;
}

static int is_port(int fd) {
  return is_tty(fd, "KV_MODEM_TTY");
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

/* --- the paddle's script --- */

static int g_script = -1;
static char g_buf[4096];
static size_t g_have = 0;
static int g_pending = 0;  // a line read whose change is still to come
static char g_line[512];
static long long g_deadline = 0, g_last_change = 0;

// The next line of the script into g_line; 0 at its end, -1 interrupted.
static int next_line(void) {
  for (;;) {
    char* nl = memchr(g_buf, '\n', g_have);
    if (nl != NULL) {
      size_t n = (size_t)(nl - g_buf);
      if (n >= sizeof g_line) n = sizeof g_line - 1;
      memcpy(g_line, g_buf, n);
      g_line[n] = 0;
      g_have -= (size_t)(nl - g_buf) + 1;
      memmove(g_buf, nl + 1, g_have);
      return 1;
    }
    if (g_have == sizeof g_buf) g_have = 0;  // a line too long: dropped
    ssize_t got = read(g_script, g_buf + g_have, sizeof g_buf - g_have);
    if (got < 0) return errno == EINTR ? -1 : 0;
    if (got == 0) return 0;
    g_have += (size_t)got;
  }
}

static int status_bit(const char* name, size_t len) {
  if (len == 3 && strncmp(name, "CTS", 3) == 0) return TIOCM_CTS;
  if (len == 3 && strncmp(name, "DSR", 3) == 0) return TIOCM_DSR;
  if (len == 2 && strncmp(name, "CD", 2) == 0) return TIOCM_CD;
  if (len == 2 && strncmp(name, "RI", 2) == 0) return TIOCM_RI;
  return 0;
}

static void count_change(int bit) {
  if (bit == TIOCM_CTS) g_count.cts++;
  if (bit == TIOCM_DSR) g_count.dsr++;
  if (bit == TIOCM_CD) g_count.dcd++;
  if (bit == TIOCM_RI) g_count.rng++;
}

// Carries out g_line; returns the lines that changed.
static int apply_line(void) {
  int changed = 0;
  const char* p = strchr(g_line, ' ');
  pthread_mutex_lock(&g_mu);
  while (p != NULL && *p != 0) {
    while (*p == ' ') p++;
    const char* eq = strchr(p, '=');
    if (eq == NULL) break;
    const int bit = status_bit(p, (size_t)(eq - p));
    const int up = eq[1] == '1';
    if (bit != 0 && ((g_status & bit) != 0) != up) {
      g_status ^= bit;
      count_change(bit);
      changed |= bit;
    }
    p = strchr(eq, ' ');
  }
  const int st = g_status;
  pthread_mutex_unlock(&g_mu);
  char text[128];
  snprintf(text, sizeof text, "%lld IN CTS=%d DSR=%d CD=%d RI=%d\n", now_ns(),
           (st & TIOCM_CTS) ? 1 : 0, (st & TIOCM_DSR) ? 1 : 0, (st & TIOCM_CD) ? 1 : 0,
           (st & TIOCM_RI) ? 1 : 0);
  log_line(text);
  return changed;
}

// TIOCMIWAIT: until one of `mask` changes by the script.
static int wait_for_change(int mask) {
  if (g_script < 0) {
    const char* path = getenv("KV_MODEM_IN");
    if (path != NULL) g_script = open(path, O_RDONLY | O_CLOEXEC);  // a FIFO waits for its writer
    if (path != NULL && g_script < 0 && errno == EINTR) return -1;
  }
  for (;;) {
    if (!g_pending) {
      const int got = g_script < 0 ? 0 : next_line();
      if (got < 0) {
        errno = EINTR;
        return -1;
      }
      if (got == 0) {
        pause();  // the script is over: only a signal ends the wait
        errno = EINTR;
        return -1;
      }
      const long long now = now_ns();
      // A line read long after the last change starts a new run from now.
      const long long base =
          g_last_change > 0 && now - g_last_change < 1000000000LL ? g_last_change : now;
      g_deadline = base + (long long)(atof(g_line) * 1e6);
      g_pending = 1;
    }
    struct timespec ts = {(time_t)(g_deadline / 1000000000LL), (long)(g_deadline % 1000000000LL)};
    if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {
      errno = EINTR;
      return -1;
    }
    g_pending = 0;
    g_last_change = g_deadline;
    if (apply_line() & mask) return 0;
  }
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  const int modem_request =
      request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  if ((modem_request || request == TIOCMIWAIT || request == TIOCGICOUNT) &&
      is_tty(fd, "KV_PADDLE_TTY")) {
    if (request == TIOCMIWAIT) return wait_for_change((int)(long)arg);
    if (request == TIOCGICOUNT) {
      pthread_mutex_lock(&g_mu);
      *(struct serial_icounter_struct*)arg = g_count;
      pthread_mutex_unlock(&g_mu);
      return 0;
    }
    if (request == TIOCMGET) {
      pthread_mutex_lock(&g_mu);
      *(int*)arg = g_status | (is_port(fd) ? g_lines : (TIOCM_DTR | TIOCM_RTS));
      pthread_mutex_unlock(&g_mu);
      return 0;
    }
    if (!is_port(fd)) return 0;  // its own DTR and RTS power the paddle
  }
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
