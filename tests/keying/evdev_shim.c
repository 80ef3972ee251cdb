/* Preloaded into a program that reads a key from a Linux input device, on
 * a machine without /dev/input: opening the path KV_EVDEV_PATH gives one end
 * of a socket pair, and the ioctls libevdev asks of a device are answered
 * for a small keyboard with the keys KEY_LEFTCTRL, KEY_RIGHTCTRL and
 * KEY_SPACE. A thread plays the script KV_EVDEV_IN (a file or a FIFO) into
 * it as input events stamped on CLOCK_MONOTONIC, a line at a time:
 *   <ms after the previous line> <KEY_NAME>=<0|1> [<KEY_NAME>=<0|1> ...]
 * each line's keys at once, then a SYN_REPORT. Each line is logged to
 * KV_MODEM_LOG as "<ns> IN KEY_NAME=<0|1> ...", and each grab as
 * "<ns> GRAB=<0|1>". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "shim_log.h"

static int g_fd = -1;                          // the program's end
static int g_feed = -1;                        // the shim's end
static unsigned char g_keys[KEY_MAX / 8 + 1];  // keys down now
static pthread_mutex_t g_mu = PTHREAD_MUTEX_INITIALIZER;

static const struct {
  const char* name;
  int code;
} kKeys[] = {
    {"KEY_LEFTCTRL", KEY_LEFTCTRL}, {"KEY_RIGHTCTRL", KEY_RIGHTCTRL}, {"KEY_SPACE", KEY_SPACE}};

static void send_event(long long t, int type, int code, int value) {
  struct input_event ev;
  memset(&ev, 0, sizeof ev);
  ev.input_event_sec = (time_t)(t / 1000000000LL);
  ev.input_event_usec = (suseconds_t)(t % 1000000000LL / 1000);
  ev.type = (unsigned short)type;
  ev.code = (unsigned short)code;
  ev.value = value;
  send(g_feed, &ev, sizeof ev, MSG_NOSIGNAL);
}

static void* play(void* unused) {
  (void)unused;
  const char* path = getenv("KV_EVDEV_IN");
  FILE* in = path != NULL ? fopen(path, "r") : NULL;
  if (in == NULL) return NULL;
  char line[512];
  long long last = 0;
  while (fgets(line, sizeof line, in) != NULL) {
    const long long read_at = now_ns();
    const long long base = last > 0 && read_at - last < 1000000000LL ? last : read_at;
    const long long at = base + (long long)(atof(line) * 1e6);
    struct timespec ts = {(time_t)(at / 1000000000LL), (long)(at % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {
    }
    last = at;
    char text[600];
    int used = snprintf(text, sizeof text, "%lld IN", at);
    for (char* p = strchr(line, ' '); p != NULL; p = strchr(p + 1, ' ')) {
      char name[64];
      int value = 0;
      if (sscanf(p + 1, "%63[A-Z_]=%d", name, &value) != 2) continue;
      for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
        if (strcmp(name, kKeys[i].name) != 0) continue;
        pthread_mutex_lock(&g_mu);
        if (value)
          g_keys[kKeys[i].code / 8] |= (unsigned char)(1 << (kKeys[i].code % 8));
        else
          g_keys[kKeys[i].code / 8] &= (unsigned char)~(1 << (kKeys[i].code % 8));
        pthread_mutex_unlock(&g_mu);
        send_event(at, EV_KEY, kKeys[i].code, value);
        if (used < (int)sizeof text - 80)
          used += snprintf(text + used, sizeof text - (size_t)used, " %s=%d", name, value);
      }
    }
    send_event(at, EV_SYN, SYN_REPORT, 0);
    snprintf(text + used, sizeof text - (size_t)used, "\n");
    log_line(text);
  }
  fclose(in);
  return NULL;
}

static int open_device(void) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  fcntl(sv[0], F_SETFL, O_NONBLOCK);
  g_fd = sv[0];
  g_feed = sv[1];
  pthread_t t;
  pthread_create(&t, NULL, play, NULL);
  pthread_detach(t);
  return g_fd;
}

static int is_device(const char* path) {
  const char* want = getenv("KV_EVDEV_PATH");
  return want != NULL && path != NULL && strcmp(path, want) == 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = va_arg(ap, int);
  va_end(ap);
  if (is_device(path)) return open_device();
  static int (*real_open)(const char*, int, ...) = NULL;
  if (real_open == NULL) *(void**)&real_open = dlsym(RTLD_NEXT, "open");
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = va_arg(ap, int);
  va_end(ap);
  if (is_device(path)) return open_device();
  static int (*real_open64)(const char*, int, ...) = NULL;
  if (real_open64 == NULL) *(void**)&real_open64 = dlsym(RTLD_NEXT, "open64");
  return real_open64(path, flags, mode);
}

static void set_bit(unsigned char* bits, size_t len, int bit) {
  if ((size_t)bit / 8 < len) bits[bit / 8] |= (unsigned char)(1 << (bit % 8));
}

// The device's answer to an EVIOC* request.
static int device_ioctl(unsigned long request, void* arg) {
  const unsigned nr = _IOC_NR(request);
  const size_t len = _IOC_SIZE(request);
  if (request == EVIOCGVERSION) {
    *(int*)arg = EV_VERSION;
    return 0;
  }
  if (request == EVIOCGID) {
    struct input_id id = {BUS_USB, 0x1209, 0x4b56, 1};
    memcpy(arg, &id, sizeof id);
    return 0;
  }
  if (request == EVIOCGRAB) {
    char text[64];
    snprintf(text, sizeof text, "%lld GRAB=%d\n", now_ns(), arg != NULL ? 1 : 0);
    log_line(text);
    return 0;
  }
  if (request == EVIOCSCLOCKID) return 0;
  if (_IOC_DIR(request) != _IOC_READ) {
    errno = EINVAL;
    return -1;
  }
  memset(arg, 0, len);
  if (nr == _IOC_NR(EVIOCGNAME(0))) {
    snprintf((char*)arg, len, "KV test paddle");
    return (int)strlen((char*)arg) + 1;
  }
  if (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))) {
    errno = ENOENT;
    return -1;
  }
  if (nr == _IOC_NR(EVIOCGKEY(0))) {
    pthread_mutex_lock(&g_mu);
    memcpy(arg, g_keys, len < sizeof g_keys ? len : sizeof g_keys);
    pthread_mutex_unlock(&g_mu);
    return (int)len;
  }
  if (nr == _IOC_NR(EVIOCGBIT(0, 0))) {  // the event types
    set_bit(arg, len, EV_SYN);
    set_bit(arg, len, EV_KEY);
    return (int)len;
  }
  if (nr == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
    for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) set_bit(arg, len, kKeys[i].code);
    return (int)len;
  }
  return (int)len;  // properties, LEDs, switches, other types: none
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (fd >= 0 && fd == g_fd && _IOC_TYPE(request) == 'E') return device_ioctl(request, arg);
  static int (*real_ioctl)(int, unsigned long, ...) = NULL;
  if (real_ioctl == NULL) *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl");
  return real_ioctl(fd, request, arg);
}
