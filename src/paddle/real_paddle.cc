/*
 * Reads a paddle from a serial port's status lines, a Linux input device or the terminal, and
 * turns its contacts into sidetone, line changes and edges for the program. A Source reports
 * contact changes to Core::contacts(), which feeds the keyer, while Core::loop() advances keyer
 * and lines when their next times come; both send results out through carry().
 * RealKeyedInput::next_edge() starts a run when none is live and hands out the queued edges until
 * release() ends it. The functions at the end build the setup from the platform and the opened
 * keying.
 */
#include "paddle/real_paddle.h"

#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "paddle/paddle_choice.h"
#include "paddle/paddle_keyer.h"
#include "terminal/real_terminal.h"

namespace kv {

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

namespace {

using Contacts = std::function<void(bool dit, bool dah, int64_t at_ns)>;
using Failed = std::function<void(std::string)>;

// The contacts wake their reader as soon as they can: no timer slack, and a
// real-time priority where the user may have one (refused quietly otherwise).
void sharpen_this_thread() {
  // One nanosecond is the smallest slack that can be asked for; zero would bring back the default.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param p{};
  p.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
}

void sleep_until_ns(int64_t t) {
  timespec ts{static_cast<time_t>(t / 1'000'000'000), static_cast<long>(t % 1'000'000'000)};
  // The deadline is absolute, so a sleep broken by a signal resumes towards the same end and does
  // not grow longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Gives the group's name for the permission hints, its number if it has no name, and an empty
// string if the path cannot be examined.
std::string group_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  const group* g = getgrgid(st.st_gid);
  return g != nullptr ? g->gr_name : std::to_string(st.st_gid);
}

// What Core needs from any device. set_live() does nothing unless a source has something to take
// over while the paddle is in use.
class Source {
 public:
  virtual ~Source() = default;
  // Reads on a thread of its own until stop(); calls `contacts` on every
  // change, `failed` once when it can read no more.
  virtual void start(Contacts contacts, Failed failed) = 0;
  virtual void stop() = 0;
  // The contacts as they are now (dit, dah).
  virtual std::pair<bool, bool> now() = 0;
  virtual void set_live(bool) {}
};

// --- a serial port's modem-status inputs ---

int status_bit(StatusLine line) {
  switch (line) {
    case StatusLine::cts:
      return TIOCM_CTS;
    case StatusLine::dsr:
      return TIOCM_DSR;
    case StatusLine::dcd:
      return TIOCM_CD;
    case StatusLine::ri:
      return TIOCM_RI;
    case StatusLine::none:
      break;
  }
  // A zero bit masks to nothing, so a contact without a line reads as open.
  return 0;
}

// Changes of a line the driver counted (so a press and release between two
// wake-ups is not lost); -1 for a line it does not count.
int counted(const serial_icounter_struct& a, const serial_icounter_struct& b, int bit) {
  switch (bit) {
    case TIOCM_CTS:
      return b.cts - a.cts;
    case TIOCM_DSR:
      return b.dsr - a.dsr;
    case TIOCM_CD:
      return b.dcd - a.dcd;
    default:
      return -1;  // the ring counter counts trailing edges only
  }
}

// Breaks a blocking ioctl of the reading thread at the end.
void on_stop_signal(int) {}
constexpr int kStopSignal = SIGUSR2;

// Waits in TIOCMIWAIT on a thread of its own. That ioctl takes no time limit, so stop() has to
// break it with a signal.
class SerialSource : public Source {
 public:
  static std::unique_ptr<SerialSource> open(const PaddleSetup& s, std::string& error) {
    // When the paddle names the port already open for keying, that descriptor is borrowed: it is
    // not closed here, and its DTR and RTS are left alone.
    const bool shared = s.shared_fd >= 0 && s.shared_path == s.choice.path;
    int fd = s.shared_fd;
    if (!shared) {
      // O_NONBLOCK keeps the opening from waiting for carrier, and O_NOCTTY keeps the port from
      // becoming the controlling terminal.
      fd = ::open(s.choice.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        const int err = errno;
        error = std::string("no se puede abrir el puerto: ") + std::strerror(err);
        if (err == EACCES)
          error += " (el puerto es del grupo " + group_of(s.choice.path) + ": sudo usermod -aG " +
                   group_of(s.choice.path) + " $USER y volver a entrar)";
        return nullptr;
      }
    }
    int bits = 0;
    // This doubles as the test for a serial port, and the bits read become the first levels that
    // now() reports.
    if (ioctl(fd, TIOCMGET, &bits) != 0) {
      error = "no es un puerto serie";
      if (!shared) ::close(fd);
      return nullptr;
    }
    // A port of its own powers the contacts from DTR and RTS.
    if (!shared) {
      int raise = TIOCM_DTR | TIOCM_RTS;
      ioctl(fd, TIOCMBIS, &raise);
    }
    auto src = std::unique_ptr<SerialSource>(new SerialSource(fd, !shared));
    src->dit_bit_ = status_bit(s.choice.dit_line);
    src->dah_bit_ = status_bit(s.choice.dah_line);
    src->levels_ = bits;
    // If the driver refuses its counters, run() works from the levels alone.
    src->counts_ = ioctl(fd, TIOCGICOUNT, &src->count_) == 0;
    return src;
  }

  ~SerialSource() override {
    // The thread waits in an ioctl on fd_, so it has to end before the descriptor is closed.
    stop();
    if (own_) ::close(fd_);
  }

  void start(Contacts contacts, Failed failed) override {
    struct sigaction sa {};
    // An empty handler is enough: a caught signal breaks the ioctl, while the default action of
    // SIGUSR2 would end the process.
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait ends with EINTR
    sigaction(kStopSignal, &sa, nullptr);
    thread_ = std::thread([this, contacts = std::move(contacts), failed = std::move(failed)] {
      // A thread inherits its creator's signal mask. Were the stop signal blocked there, stop()
      // could not break the wait, so it is unblocked here.
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, kStopSignal);
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      run(contacts, failed);
      done_ = true;
    });
  }

  void stop() override {
    if (!thread_.joinable()) return;
    // Set before the first signal, so that the loop's test finds it once the wait has been broken.
    stopping_ = true;
    // The signal may come just before the wait begins: it is sent again
    // until the thread has ended.
    while (!done_) {
      // The handle stays valid even if the thread has just ended, because it has not been joined
      // yet.
      pthread_kill(thread_.native_handle(), kStopSignal);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
  }

  std::pair<bool, bool> now() override {
    const int bits = levels_.load();
    return {(bits & dit_bit_) != 0, (bits & dah_bit_) != 0};
  }

 private:
  SerialSource(int fd, bool own) : fd_(fd), own_(own) {}

  void run(const Contacts& contacts, const Failed& failed) {
    sharpen_this_thread();
    const int mask = dit_bit_ | dah_bit_;
    while (!stopping_) {
      if (ioctl(fd_, TIOCMIWAIT, mask) != 0) {
        // Back to the loop's test: this is the way out after stop(), and any other signal merely
        // starts the wait again.
        if (errno == EINTR) continue;
        failed(std::string("no se pueden esperar los cambios de sus líneas: ") +
               std::strerror(errno));
        return;
      }
      // Taken before the ioctls below, so that the time they need does not delay the stamp.
      const int64_t t = monotonic_ns();
      int bits = 0;
      if (ioctl(fd_, TIOCMGET, &bits) != 0) {
        failed(std::string("no se pueden leer sus líneas: ") + std::strerror(errno));
        return;
      }
      serial_icounter_struct count{};
      const bool have_count = counts_ && ioctl(fd_, TIOCGICOUNT, &count) == 0;
      int state = levels_.load();
      // A press shorter than the wake-up: its two changes, then the level.
      for (int bit : {dit_bit_, dah_bit_}) {
        if (bit == 0 || !have_count) continue;
        const int n = counted(count_, count, bit);
        // The count must agree with the levels: an even number of changes leaves a level as it
        // was, an odd number flips it. Off before and off now with n = 2 gives on and off here.
        // Off before and on now with n = 3 gives on and off here, and the call after the loop
        // reports the final on. Higher counts still give a single extra pulse.
        if (n >= 2 && (n % 2 == 0) == ((state & bit) == (bits & bit))) {
          state ^= bit;
          contacts((state & dit_bit_) != 0, (state & dah_bit_) != 0, t);
          state ^= bit;
          contacts((state & dit_bit_) != 0, (state & dah_bit_) != 0, t);
        }
      }
      // Becomes the baseline for the next wake-up, so the same changes are not counted twice.
      if (have_count) count_ = count;
      levels_ = bits;
      contacts((bits & dit_bit_) != 0, (bits & dah_bit_) != 0, t);
    }
  }

  int fd_;
  bool own_;
  int dit_bit_ = 0, dah_bit_ = 0;
  // Written by the reading thread and read through now(), hence atomic.
  std::atomic<int> levels_{0};
  bool counts_ = false;
  serial_icounter_struct count_{};
  std::thread thread_;
  std::atomic<bool> stopping_{false}, done_{false};
};

// --- a Linux input device ---

class EvdevSource : public Source {
 public:
  static std::unique_ptr<EvdevSource> open(const PaddleChoice& c, std::string& error) {
    const int fd = ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (err == EACCES || err == EPERM) {
        const std::string g = group_of(c.path);
        error = "sin permiso para leerlo (es del grupo " + g + "): sudo usermod -aG " + g +
                " $USER y volver a entrar, o una regla udev para el dispositivo con "
                "TAG+=\"uaccess\" (véase docs/paddle.md)";
      } else {
        error = std::string("no se puede abrir: ") + std::strerror(err);
      }
      return nullptr;
    }
    libevdev* dev = nullptr;
    if (const int rc = libevdev_new_from_fd(fd, &dev); rc < 0) {
      error = std::string("no es un dispositivo de entrada: ") + std::strerror(-rc);
      ::close(fd);
      return nullptr;
    }
    // From here src owns both the descriptor and the device, so the error returns below need no
    // clean-up of their own.
    auto src = std::unique_ptr<EvdevSource>(new EvdevSource(fd, dev));
    // Puts event times on the clock that monotonic_ns() reads, so that the two can be compared.
    libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
    for (auto [name, code] :
         {std::pair{&c.dit_key, &src->dit_code_}, {&c.dah_key, &src->dah_code_}}) {
      // An unnamed key keeps the code -1, which no event carries, so its contact stays open.
      if (name->empty()) continue;
      *code = libevdev_event_code_from_name(EV_KEY, name->c_str());
      if (*code < 0) {
        error = "no se conoce la tecla " + *name;
        return nullptr;
      }
      if (!libevdev_has_event_code(dev, EV_KEY, static_cast<unsigned>(*code))) {
        error = "el dispositivo no tiene la tecla " + *name;
        return nullptr;
      }
    }
    // A whole keyboard is not taken from the terminal: its Escape must still
    // reach the program.
    src->may_grab_ = !libevdev_has_event_code(dev, EV_KEY, KEY_ESC);
    // Events tell only of changes, so a key already held is picked up from the device's state.
    if (src->dit_code_ >= 0)
      src->dit_ = libevdev_get_event_value(dev, EV_KEY, static_cast<unsigned>(src->dit_code_)) != 0;
    if (src->dah_code_ >= 0)
      src->dah_ = libevdev_get_event_value(dev, EV_KEY, static_cast<unsigned>(src->dah_code_)) != 0;
    // The poll in run() has no time limit; a byte written to this pipe is what ends it.
    if (pipe2(src->stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("no se puede preparar: ") + std::strerror(errno);
      return nullptr;
    }
    return src;
  }

  ~EvdevSource() override {
    // The thread uses both the device and the descriptors, so it is joined before they are freed.
    stop();
    libevdev_free(dev_);
    ::close(fd_);
    for (int fd : stop_pipe_)
      if (fd >= 0) ::close(fd);
  }

  void start(Contacts contacts, Failed failed) override {
    thread_ = std::thread([this, contacts = std::move(contacts), failed = std::move(failed)] {
      run(contacts, failed);
    });
  }

  void stop() override {
    if (!thread_.joinable()) return;
    (void)!write(stop_pipe_[1], "s", 1);
    thread_.join();
  }

  std::pair<bool, bool> now() override { return {dit_.load(), dah_.load()}; }

  void set_live(bool live) override {
    // A grabbed device sends its events to this program's descriptor alone, so the paddle's keys
    // do not also arrive as typing.
    if (may_grab_) libevdev_grab(dev_, live ? LIBEVDEV_GRAB : LIBEVDEV_UNGRAB);
  }

 private:
  EvdevSource(int fd, libevdev* dev) : fd_(fd), dev_(dev) {}

  void take(const input_event& ev, const Contacts& contacts) {
    if (ev.type != EV_KEY || ev.value == 2) return;  // 2: autorepeat
    const int code = ev.code;
    if (code != dit_code_ && code != dah_code_) return;
    (code == dit_code_ ? dit_ : dah_) = ev.value != 0;
    // The event's own time, not that of reading it: 12 s and 345 µs become 12,000,345,000 ns.
    const int64_t t =
        int64_t{ev.input_event_sec} * 1'000'000'000 + int64_t{ev.input_event_usec} * 1000;
    contacts(dit_, dah_, t);
  }

  void run(const Contacts& contacts, const Failed& failed) {
    sharpen_this_thread();
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents != 0) return;
      // One wake-up may bring several events, and libevdev may hold some in its own queue, where
      // poll() cannot see them. So it is drained to -EAGAIN before the next wait.
      for (;;) {
        input_event ev{};
        int rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
          // Events were dropped: the device's state, brought up to date.
          while (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // The first ev here is the SYN_DROPPED mark, which take() passes over by its type;
            // those after it are the changes that were missed.
            take(ev, contacts);
            rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &ev);
          }
          // The sync ends with -EAGAIN, which here says only that the state is caught up, so
          // normal reading goes on.
          continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
          take(ev, contacts);
          continue;
        }
        if (rc == -EAGAIN) break;
        failed(rc == -ENODEV ? std::string("se ha desconectado")
                             : std::string("no se puede leer: ") + std::strerror(-rc));
        return;
      }
    }
  }

  int fd_;
  libevdev* dev_;
  int dit_code_ = -1, dah_code_ = -1;
  bool may_grab_ = false;
  std::atomic<bool> dit_{false}, dah_{false};
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// --- the terminal's own keys ---

// Kitty key codes of the kernel's key names a paddle may use.
int terminal_key_code(const std::string& name) {
  static const std::pair<const char*, int> kNamed[] = {
      {"KEY_LEFTCTRL", 57442},   {"KEY_RIGHTCTRL", 57448}, {"KEY_LEFTSHIFT", 57441},
      {"KEY_RIGHTSHIFT", 57447}, {"KEY_LEFTALT", 57443},   {"KEY_RIGHTALT", 57449},
      {"KEY_LEFTMETA", 57444},   {"KEY_RIGHTMETA", 57450}, {"KEY_SPACE", 32},
      {"KEY_LEFTBRACE", '['},    {"KEY_RIGHTBRACE", ']'},  {"KEY_DOT", '.'},
      {"KEY_COMMA", ','},        {"KEY_SLASH", '/'},       {"KEY_SEMICOLON", ';'},
      {"KEY_APOSTROPHE", '\''},  {"KEY_MINUS", '-'},       {"KEY_EQUAL", '='}};
  for (const auto& [n, code] : kNamed)
    if (name == n) return code;
  // Letters map to lower case because the protocol reports the unshifted key: KEY_A gives 'a'. The
  // exact length keeps out names such as KEY_F1, which end at -1.
  if (name.size() == 5 && name.starts_with("KEY_")) {
    const char c = name[4];
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if (c >= '0' && c <= '9') return c;
  }
  return -1;
}

// Has no thread: start() only stores the callbacks, and set_live() registers with the terminal,
// which then calls back as it reads its input.
class TerminalSource : public Source {
 public:
  static std::unique_ptr<TerminalSource> open(const PaddleSetup& s, std::string& error) {
    if (s.terminal == nullptr) {
      error = "el programa no tiene terminal";
      return nullptr;
    }
    auto src = std::unique_ptr<TerminalSource>(new TerminalSource(*s.terminal));
    for (auto [name, code] :
         {std::pair{&s.choice.dit_key, &src->dit_code_}, {&s.choice.dah_key, &src->dah_code_}}) {
      if (name->empty()) continue;
      *code = terminal_key_code(*name);
      if (*code < 0) {
        error = "el terminal no da la tecla " + *name;
        return nullptr;
      }
    }
    return src;
  }

  void start(Contacts contacts, Failed failed) override {
    contacts_ = std::move(contacts);
    failed_ = std::move(failed);
  }
  void stop() override {}
  std::pair<bool, bool> now() override { return {dit_, dah_}; }

  // On the program's thread, as the terminal's keys are read.
  void set_live(bool live) override {
    if (!live) {
      terminal_.stop_key_events();
      dit_ = dah_ = false;
      return;
    }
    std::vector<int> codes;
    for (int c : {dit_code_, dah_code_})
      if (c >= 0) codes.push_back(c);
    terminal_.report_key_events(
        codes,
        [this](int code, bool down, int64_t at_ns) {
          (code == dit_code_ ? dit_ : dah_) = down;
          contacts_(dit_, dah_, at_ns);
        },
        [this] {
          failed_(
              "este terminal no informa de cuándo se sueltan las teclas (hace falta el protocolo "
              "de teclado progresivo: kitty, foot, WezTerm, Ghostty); se sigue solo con el "
              "teclado");
        });
  }

 private:
  explicit TerminalSource(Terminal& t) : terminal_(t) {}
  Terminal& terminal_;
  int dit_code_ = -1, dah_code_ = -1;
  bool dit_ = false, dah_ = false;
  Contacts contacts_;
  Failed failed_;
};

}  // namespace

// Shared by the source's callbacks, the keyer thread and the program's thread. The mutex mu guards
// the keyer, the lines, the queues and the flags.
struct RealKeyedInput::Core {
  explicit Core(PaddleSetup s)
      : setup(std::move(s)),
        keyer({setup.choice.mode, setup.wpm, setup.choice.weight,
               int64_t{setup.choice.debounce_ms} * 1'000'000}),
        lines(setup.timing) {
    // Seven dots is the standard Morse word space, so PTT holds between words: at 60 ms a dot the
    // tail is 420 ms.
    if (setup.tail_from_speed) lines.set_tail_ns(7 * dot_ns_at(setup.wpm));
  }

  // From the source's thread.
  void contacts(bool d, bool a, int64_t t) {
    // Swapped at the entry, as open() does with the first state, so the code below needs no
    // thought of it.
    if (setup.choice.swap) std::swap(d, a);
    {
      std::lock_guard lock(mu);
      // Remembered even when not live, so that next_edge() can start a run with a paddle already
      // held.
      dit = d;
      dah = a;
      if (!live) return;
      // A change read late (the terminal's keys wait for the program to
      // read them) is keyed from now: an element that began in the past
      // would go on the key line shorter than keyed.
      t = std::max({t, last_ns, monotonic_ns()});
      keyer.input(dit, dah, t, out);
      carry(monotonic_ns());
    }
    // The loop may be waiting for a time worked out before this input, so it has to work out the
    // next one anew.
    cv_keyer.notify_all();
  }

  // What the keyer has keyed goes out: sidetone, key line, the program.
  // Under mu.
  void carry(int64_t now) {
    last_ns = std::max(last_ns, now);
    for (const KeyEdge& e : out) {
      if (tone != nullptr) tone->key(e.down, setup.hz, e.at_ns);
      lines.edge(e, changes);
      edges.push_back(e);
    }
    // Also collects changes that have come due without a new edge, such as a delayed element or
    // the PTT drop.
    lines.advance(now, changes);
    for (const LineChange& c : changes)
      if (setup.lines != nullptr) setup.lines->set_paddle(c.state, c.at_ns);
    changes.clear();
    // Line changes alone do not wake the program; only edges concern it. The wake callback runs
    // under mu, so it must not call anything here that locks mu again.
    if (!out.empty()) {
      out.clear();
      cv_edges.notify_all();
      if (setup.wake) setup.wake();
    }
  }

  void loop() {
    sharpen_this_thread();
    std::unique_lock lock(mu);
    while (!stopping) {
      const int64_t now = monotonic_ns();
      keyer.advance(now, out);
      carry(now);
      const int64_t wake = std::min(keyer.next_ns(), lines.next_ns());
      if (wake == PaddleKeyer::kNever) {
        // Neither keyer nor lines have anything planned. No condition is checked on waking:
        // whatever ends the wait, the loop starts over and computes its times again.
        cv_keyer.wait(lock);
        continue;
      }
      // With the next event 10 ms off, the first 9 ms are spent on the condition variable and the
      // last one in the exact sleep below. This relies on steady_clock and monotonic_ns() counting
      // the same clock, as they do on Linux.
      if (wake - now > 2'000'000) {
        // Far off: wait where a change of the contacts can wake us.
        cv_keyer.wait_until(lock, std::chrono::steady_clock::time_point(
                                      std::chrono::nanoseconds(wake - 1'000'000)));
        continue;
      }
      // The lock is free during the sleep, so contacts() can key new input itself. The loop looks
      // again after at most about 2 ms.
      lock.unlock();
      sleep_until_ns(wake);
      lock.lock();
    }
  }

  void release() {
    std::lock_guard lock(mu);
    // Lets the destructor call this after the program has already released.
    if (!live) return;
    live = false;
    const int64_t now = monotonic_ns();
    keyer.stop(now, out);
    // Not done through carry(), which would plan these edges with the PTT lead and tail; here the
    // lines must go off at once.
    for (const KeyEdge& e : out) {
      if (tone != nullptr) tone->key(e.down, setup.hz, e.at_ns);
      edges.push_back(e);
    }
    out.clear();
    lines.release(now, changes);
    for (const LineChange& c : changes)
      if (setup.lines != nullptr) setup.lines->set_paddle(c.state, c.at_ns);
    changes.clear();
    source->set_live(false);
  }

  PaddleSetup setup;
  LiveTone* tone = nullptr;
  std::unique_ptr<Source> source;
  std::mutex mu;
  std::condition_variable cv_keyer, cv_edges;
  PaddleKeyer keyer;
  PaddleLines lines;
  // Both vectors are scratch space under mu, emptied after each use so that nothing goes out
  // twice.
  std::vector<KeyEdge> out;
  std::vector<LineChange> changes;
  bool live = false, stopping = false;
  bool dit = false, dah = false;
  // The latest time up to which output has been carried; later input is not keyed before it.
  int64_t last_ns = 0;
  std::deque<KeyEdge> edges;
  // Left by the source when it fails and shown by next_edge(), so the display is used from the
  // caller's thread.
  std::string notice;
  std::thread thread;
};

std::unique_ptr<RealKeyedInput> RealKeyedInput::open(PaddleSetup setup, std::string& error) {
  error.clear();
  std::unique_ptr<Source> source;
  switch (setup.choice.kind) {
    case PaddleChoice::Kind::serial:
      source = SerialSource::open(setup, error);
      break;
    case PaddleChoice::Kind::evdev:
      source = EvdevSource::open(setup.choice, error);
      break;
    case PaddleChoice::Kind::terminal:
      source = TerminalSource::open(setup, error);
      break;
    case PaddleChoice::Kind::none:
      break;
  }
  if (!source) return nullptr;
  auto core = std::make_unique<Core>(std::move(setup));
  core->source = std::move(source);
  // Neither thread runs yet, so the first contacts can be stored without the lock.
  auto [d, a] = core->source->now();
  if (core->setup.choice.swap) std::swap(d, a);
  core->dit = d;
  core->dah = a;
  // The threads keep this plain pointer. It stays good when the unique_ptr moves into
  // RealKeyedInput, whose destructor ends both threads before Core goes.
  Core* c = core.get();
  core->thread = std::thread([c] { c->loop(); });
  core->source->start([c](bool dit, bool dah, int64_t t) { c->contacts(dit, dah, t); },
                      [c](std::string why) {
                        std::lock_guard lock(c->mu);
                        c->notice = std::move(why);
                      });
  return std::unique_ptr<RealKeyedInput>(new RealKeyedInput(std::move(core)));
}

RealKeyedInput::RealKeyedInput(std::unique_ptr<Core> core) : core_(std::move(core)) {}

RealKeyedInput::~RealKeyedInput() {
  // The order matters: the lines go off first, then the source stops so that no contact can come
  // in, and the loop ends last. The source is stopped without holding mu, because its thread may
  // be waiting for mu in contacts().
  core_->release();
  core_->source->stop();
  {
    std::lock_guard lock(core_->mu);
    // Set under mu, so the change cannot slip in between the loop's test and its wait and leave
    // the thread asleep.
    core_->stopping = true;
  }
  core_->cv_keyer.notify_all();
  core_->thread.join();
}

std::optional<KeyEdge> RealKeyedInput::next_edge(int timeout_ms) {
  Core& c = *core_;
  std::unique_lock lock(c.mu);
  if (!c.live) {
    // The maker is dropped after one try, so a null answer and its notice do not return with each
    // new run.
    if (c.tone == nullptr && c.setup.tone) {
      c.tone = c.setup.tone();  // on the program's thread, where the output is used
      c.setup.tone = nullptr;
    }
    // A new run, on the first call or after release(): edges left from the last run are thrown
    // away, and the keyer is given the contacts as they stand.
    c.live = true;
    c.edges.clear();
    c.source->set_live(true);
    const int64_t now = std::max(monotonic_ns(), c.last_ns);
    c.keyer.input(c.dit, c.dah, now, c.out);
    c.carry(now);
    c.cv_keyer.notify_all();
  }
  if (!c.notice.empty() && c.setup.notice) {
    // Moved out under mu, so it is shown once, and shown without mu, so that keying does not wait
    // for the display.
    const std::string text = std::exchange(c.notice, std::string());
    lock.unlock();
    c.setup.notice(text);
    lock.lock();
  }
  // A timeout of zero or less only looks at the queue.
  if (c.edges.empty() && timeout_ms > 0)
    c.cv_edges.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&c] { return !c.edges.empty(); });
  if (c.edges.empty()) return std::nullopt;
  const KeyEdge e = c.edges.front();
  c.edges.pop_front();
  if (e.down && c.tone) {
    // The sidetone's output may have stopped after a long pause.
    LiveTone* tone = c.tone;
    // The edge is already copied, and keying should not wait while the output wakes.
    lock.unlock();
    tone->wake_output();
  }
  return e;
}

int64_t RealKeyedInput::now_ns() {
  return monotonic_ns();
}

void RealKeyedInput::set_wpm(int wpm) {
  if (wpm <= 0) return;
  std::lock_guard lock(core_->mu);
  core_->keyer.set_wpm(wpm);
  // Counts from the next key-up on; a PTT drop already set keeps its time.
  if (core_->setup.tail_from_speed) core_->lines.set_tail_ns(7 * dot_ns_at(wpm));
}

void RealKeyedInput::release() {
  core_->release();
}

namespace {

constexpr int kSidetoneHz = 500;

bool same_device(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // If either path cannot be examined the names decide. Otherwise a link and its target match,
  // since stat() follows links.
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return a == b;
  return sa.st_rdev == sb.st_rdev && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void paddle_notice(Platform& platform, std::string_view kv_paddle, std::string_view why) {
  platform.display.notice("KV_PADDLE=" + std::string(kv_paddle) + ": " + std::string(why) +
                          ". Se sigue solo con el teclado.");
}

// The operator's key, keying what `keying` keys directly; null with one
// notice when KV_PADDLE cannot be used.
std::unique_ptr<RealKeyedInput> open_real_paddle(Platform& platform, std::string_view kv_paddle,
                                                 std::string_view kv_key,
                                                 const OpenedKeying* keying, int wpm) {
  if (kv_paddle.empty()) return nullptr;
  std::string error;
  PaddleSetup setup;
  setup.choice = parse_paddle_choice(kv_paddle, error);
  if (!error.empty()) {
    paddle_notice(platform, kv_paddle, error);
    return nullptr;
  }
  setup.wpm = wpm;
  ToneOutput* output = &platform.tone;
  Display* shown = &platform.display;
  // A copy, because the lambda runs only at the first next_edge(), when the text behind the view
  // may be gone.
  const std::string named(kv_paddle);
  setup.tone = [output, shown, named]() -> LiveTone* {
    LiveTone* live = output->live_tone();
    if (live == nullptr)
      shown->notice("KV_PADDLE=" + named +
                    ": esta salida de sonido no da tono de escucha a la llave.");
    return live;
  };
  setup.hz = kSidetoneHz;
  if (keying != nullptr && keying->lines != nullptr) {
    const KeyChoice& c = keying->choice;
    setup.lines = keying->lines;
    setup.timing.ptt = c.ptt_line != ModemLine::kNone;
    setup.timing.lead_ns = int64_t{c.ptt_lead_ms} * 1'000'000;
    // A negative tail means it follows the speed: Core sets it at the start and set_wpm() again at
    // each change.
    setup.tail_from_speed = c.ptt_tail_ms < 0;
    if (c.ptt_tail_ms >= 0) setup.timing.tail_ns = int64_t{c.ptt_tail_ms} * 1'000'000;
    if (setup.choice.kind == PaddleChoice::Kind::serial && same_device(c.path, setup.choice.path)) {
      setup.shared_fd = keying->port_fd;
      // Holds the paddle's path, not the keying's, because SerialSource::open() compares it as
      // text with choice.path. With a link on one side the two spellings would differ and the port
      // would be opened a second time.
      setup.shared_path = setup.choice.path;
    }
  }
  if (auto* terminal = dynamic_cast<Terminal*>(&platform.keyboard)) {
    setup.wake = [terminal] { terminal->wake_reader(); };
    setup.terminal = terminal;
  }
  Display* display = &platform.display;
  const std::string value(kv_paddle);
  setup.notice = [display, value](std::string_view why) {
    display->notice("KV_PADDLE=" + value + ": " + std::string(why) + ".");
  };
  auto key = RealKeyedInput::open(std::move(setup), error);
  if (!key) {
    paddle_notice(platform, kv_paddle, error);
    return nullptr;
  }
  // Not a failure: the paddle is still returned, with its sidetone and edges but no line to key.
  if (keying != nullptr && keying->choice.kind != KeyChoice::Kind::kNone &&
      keying->lines == nullptr)
    platform.display.notice("KV_PADDLE=" + value + " con KV_KEY=" + std::string(kv_key) +
                            ": el manipulador del equipo no se puede manipular elemento a "
                            "elemento; la llave suena solo en el tono de escucha.");
  return key;
}

}  // namespace

std::shared_ptr<KeyedInput> open_keyed_input(Platform& platform, std::string_view kv_paddle,
                                             std::string_view kv_key, const OpenedKeying& keying,
                                             int wpm) {
  return open_real_paddle(platform, kv_paddle, kv_key, &keying, wpm);
}

// Without an opened keying no lines are driven and no port is shared.
std::unique_ptr<KeyedInput> open_paddle(Platform& platform, std::string_view kv_paddle, int wpm) {
  return open_real_paddle(platform, kv_paddle, "", nullptr, wpm);
}

}  // namespace kv
