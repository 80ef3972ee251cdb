#include "terminal/real_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/notice_lines.h"
#include "platform/screen.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_view.h"

// Last, and without the macros that clash with C++ names (std::move).
#include <curses.h>
#undef move
#undef clear
#undef erase

static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

namespace kv {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kNoticeOverGrid = std::chrono::seconds(4);
constexpr const char* kSmallWindow =
    "La ventana es menor que la pantalla: agrándela para verla entera";

// What a signal handler needs to put the terminal back without curses: the
// modes found at start and the bytes that undo ours.
struct SignalRestore {
  std::atomic<int> phase{0};  // 0 not drawing, 1 drawing, 2 handed to a child
  int fd = -1;
  termios shell_mode{};
  termios prog_mode{};  // ours, to take the terminal back after a stop
  char reset[256] = {};
  size_t reset_len = 0;
  char enter[64] = {};  // what takes the screen back after a stop
  size_t enter_len = 0;
  int saved_stderr = -1;  // the terminal's stderr, while it is pointed away
};
SignalRestore g_restore;
static_assert(std::atomic<int>::is_always_lock_free);

// The progressive keyboard protocol is on: the way out pops its mode.
std::atomic<bool> g_progressive{false};

size_t g_building = 0;
// Appends a terminal string without its "$<..>" padding delays.
void collect(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      while (*s != '\0' && *s != '>') ++s;
      if (*s == '\0') break;
      continue;
    }
    if (g_building < sizeof g_restore.reset) g_restore.reset[g_building++] = *s;
  }
}

// Cursor to the last row, attributes off, cursor shown, keypad and
// alternate screen left: what endwin() sends.
void build_reset_sequence() {
  g_building = 0;
  collect("\x18");  // CAN: ends any sequence a signal cut in half
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1))
    collect(tiparm(cup, LINES - 1, 0));
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) collect(tigetstr(cap));
  if (g_progressive.load()) collect("\x1b[<u");
  g_restore.reset_len = g_building;
  const char* smcup = tigetstr("smcup");
  size_t n = 0;
  if (smcup != nullptr && smcup != reinterpret_cast<const char*>(-1))
    for (; smcup[n] != '\0' && n < sizeof g_restore.enter; ++n) g_restore.enter[n] = smcup[n];
  g_restore.enter_len = n < sizeof g_restore.enter ? n : 0;
}

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

// The write end of the reader's wake-up pipe, for the resize signal.
std::atomic<int> g_wake_fd{-1};

// Continued after a stop: the wake-up pipe gets "c".
void wake_reader(char why) {
  const int fd = g_wake_fd.load();
  if (fd >= 0) (void)!write(fd, &why, 1);
}

void on_resize_signal(int) {
  const int saved = errno;
  const int fd = g_wake_fd.load();
  if (fd >= 0) (void)!write(fd, "w", 1);
  errno = saved;
}

// Reads the terminal as bytes arrive, each stamped with its arrival time, so
// that keys are told apart by when they were typed rather than by when the
// program looked; and it keeps the terminal drained, so a Ctrl+C behind a
// long paste reaches the line discipline (and becomes SIGINT) at once.
class KeyReader {
 public:
  struct Input {
    std::vector<std::pair<uint8_t, int64_t>> bytes;
    bool resized = false;
    bool continued = false;  // after a stop: the screen must be drawn anew
    bool closed = false;
    bool woken = false;  // wake() was called
  };

  ~KeyReader() {
    stop();
    g_wake_fd.store(-1);
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }

  void start(int fd) {
    if (thread_.joinable()) return;
    if (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    g_wake_fd.store(wake_[1]);
    stopping_ = false;
    // Signals stay with the main thread, whose waits they are meant to break.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    thread_ = std::thread([this, fd] { run(fd); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // Stops reading (a child program gets the terminal); what was read stays.
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    if (wake_[1] >= 0) (void)!write(wake_[1], "s", 1);
    thread_.join();
  }

  // What arrived up to `now_ns`, taken now; every byte stamped before the
  // time returned in now_ns is in it.
  Input take(int64_t& now_ns) {
    std::lock_guard<std::mutex> lock(mu_);
    now_ns = steady_ns();
    Input in;
    std::swap(in, input_);
    input_.closed = in.closed;
    return in;
  }

  // Waits until something arrives or the steady clock reaches until_ns.
  void wait(int64_t until_ns) {
    std::unique_lock<std::mutex> lock(mu_);
    const auto until = SteadyClock::time_point(std::chrono::nanoseconds(until_ns));
    cv_.wait_until(lock, until, [this] {
      return !input_.bytes.empty() || input_.resized || input_.continued || input_.closed ||
             input_.woken;
    });
  }

  // Ends the wait in progress, or the next one; any thread.
  void wake() {
    std::lock_guard<std::mutex> lock(mu_);
    input_.woken = true;
    cv_.notify_all();
  }

 private:
  void run(int fd) {
    uint8_t buf[4096];
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int n = poll(p, wake_[0] >= 0 ? 2 : 1, -1);
      if (n < 0 && errno != EINTR) break;
      bool resized = false, continued = false;
      if (n > 0 && (p[1].revents & POLLIN)) {
        char w[64];
        ssize_t got;
        while ((got = read(wake_[0], w, sizeof w)) > 0) {
          resized = resized || std::memchr(w, 'w', static_cast<size_t>(got)) != nullptr;
          continued = continued || std::memchr(w, 'c', static_cast<size_t>(got)) != nullptr;
        }
      }
      ssize_t got = 0;
      bool closed = false;
      if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        got = read(fd, buf, sizeof buf);
        closed = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
      }
      std::lock_guard<std::mutex> lock(mu_);
      const int64_t t = steady_ns();  // under the lock: see take()
      for (ssize_t i = 0; i < got; ++i) input_.bytes.emplace_back(buf[i], t);
      input_.resized = input_.resized || resized;
      input_.continued = input_.continued || continued;
      input_.closed = input_.closed || closed;
      if (got > 0 || resized || continued || closed) cv_.notify_all();
      if (stopping_ || closed) return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    input_.closed = true;
    cv_.notify_all();
  }

  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  Input input_;
  bool stopping_ = false;
  int wake_[2] = {-1, -1};
};

bool has_cap(const char* name) {
  const char* cap = tigetstr(name);
  return cap != nullptr && cap != reinterpret_cast<const char*>(-1);
}

}  // namespace

void restore_terminal_from_signal() {
  int expected = 1;
  if (!g_restore.phase.compare_exchange_strong(expected, 0)) return;
  for (size_t done = 0; done < g_restore.reset_len;) {
    ssize_t n = write(g_restore.fd, g_restore.reset + done, g_restore.reset_len - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.shell_mode);
  if (g_restore.saved_stderr >= 0) dup2(g_restore.saved_stderr, STDERR_FILENO);
}

bool suspend_terminal_from_signal() {
  if (g_restore.phase.load() != 1) return false;
  restore_terminal_from_signal();
  return true;
}

void resume_terminal_from_signal() {
  int expected = 0;
  if (!g_restore.phase.compare_exchange_strong(expected, 1)) return;
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.prog_mode);
  for (size_t done = 0; done < g_restore.enter_len;) {
    ssize_t n = write(g_restore.fd, g_restore.enter + done, g_restore.enter_len - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (g_restore.saved_stderr >= 0) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  wake_reader('c');  // the program's thread draws it all again
}

namespace {

// While a screen is drawn, what libraries print on a stderr that is the
// terminal (PortAudio when a device is lost, say) would land in the middle
// of it; it goes to /dev/null until the screen ends. A stderr that is not
// the terminal is left alone: someone keeps that log.
void mute_terminal_stderr() {
  if (g_restore.saved_stderr >= 0 || !isatty(STDERR_FILENO)) return;
  std::fflush(stderr);
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) >= 0) {
    g_restore.saved_stderr = saved;
  } else if (saved >= 0) {
    close(saved);
  }
  if (null >= 0) close(null);
}

void unmute_terminal_stderr() {
  if (g_restore.saved_stderr < 0) return;
  std::fflush(stderr);
  dup2(g_restore.saved_stderr, STDERR_FILENO);
  close(g_restore.saved_stderr);
  g_restore.saved_stderr = -1;
}

}  // namespace

bool terminal_handed_over() {
  return g_restore.phase.load() == 2;
}

struct Terminal::Impl {
  enum class Phase { fresh, active, suspended, ended };
  Phase phase = Phase::fresh;
  bool was_active = false;  // drawing when a child took the terminal
  SCREEN* scr = nullptr;
  ColourDepth depth = ColourDepth::none;
  bool utf8 = true;
  bool can_blink = true;
  short pairs[16][16] = {};  // curses pair of each (fg, bg) colour pair; 0 unset
  short next_pair = 1;

  // The last grid given to present(), and what the terminal shows of it.
  std::vector<Cell> frame, shown;
  int frame_rows = 0, cursor_row = 1, cursor_col = 1;
  bool cursor_visible = true;
  Viewport view;
  bool painted = false;
  int cursor_state = -1;

  std::deque<std::string> notices;  // waiting to be shown
  std::string notice_text;          // shown now
  // Shown under it, below the grid, where their rows fit: several notices at
  // once (a start with two bad settings) are all read, not the last alone.
  std::vector<std::string> notice_more;
  bool notice_over_grid = false;
  int notice_first = 0, notice_rows = 0;  // the terminal rows the notice takes
  SteadyClock::time_point notice_until{};
  bool told_small = false;

  KeyDecoder decoder;
  KeyReader reader;
  int in_fd = STDIN_FILENO;
  FILE* tty_file = nullptr;  // /dev/tty, when the standard streams are not the terminal
  bool input_closed = false;
  struct sigaction saved_winch {};
  std::vector<std::string> leave;
  std::function<void()> resume_hook;
  struct sigaction saved_tstp {};

  void start();
  void take_frame(const Screen& s);
  void paint(bool full);
  void draw_cell(int y, int x, const Cell& c);
  short pair_for(int fg, int bg);
  void update_notice(int term_rows, int term_cols);
  void invalidate_terminal_row(int t);
  // The window is large enough again: the hint to enlarge it goes, from the
  // screen and from the queue.
  void forget_small_window_hint();
  // Moves what the reader has into the decoder and acts on a resize.
  void take_input();
  bool woken = false;  // a wake came since read_key last returned
  // The terminal's key events, while asked for.
  std::function<void(int, bool, int64_t)> event_sink;
  std::function<void()> events_unsupported;
  bool events_on = false, events_answer_due = false;
  bool events_resume = false;  // asked for again when the child is done
  void send_raw(std::string_view bytes);
  void progressive(bool on);
  void start_reading();
  void stop_reading();
};

void Terminal::Impl::start() {
  if (phase != Phase::fresh) return;
  const char* term = std::getenv("TERM");
  const std::string unusable =
      std::string("No se puede usar este terminal (TERM=") + (term ? term : "") + ")";
  FILE* out = stdout;
  FILE* in = stdin;
  in_fd = STDIN_FILENO;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    // Output or input redirected: the screens go to the terminal itself.
    if (tty_file == nullptr) {
      const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) tty_file = fdopen(fd, "r+");
      if (tty_file == nullptr) {
        if (fd >= 0) close(fd);
        phase = Phase::ended;
        throw StopError(
            "No hay ningún terminal: el programa necesita uno para mostrar sus pantallas"_cp437);
      }
    }
    out = in = tty_file;
    in_fd = fileno(tty_file);
  }
  g_restore.fd = in_fd;
  tcgetattr(g_restore.fd, &g_restore.shell_mode);
  scr = newterm(nullptr, out, in);
  if (scr == nullptr) {
    phase = Phase::ended;
    throw StopError(unusable);
  }
  set_term(scr);
  // A terminal that cannot place the cursor cannot show a screen.
  if (!has_cap("cup")) {
    endwin();
    delscreen(scr);
    scr = nullptr;
    phase = Phase::ended;
    throw StopError(unusable);
  }
  cbreak();  // Ctrl+C stays a signal that ends the program cleanly
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  // Keys are read and decoded here, not by curses: the keypad stays in its
  // normal mode, where its digits are digits.
  // Curses drops every attribute of a cell asking for one the terminal lacks.
  can_blink = has_cap("blink");
  const char* codeset = nl_langinfo(CODESET);
  utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      depth = ColourDepth::sixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      depth = ColourDepth::eight;
    }
  }
  build_reset_sequence();
  tcgetattr(g_restore.fd, &g_restore.prog_mode);
  mute_terminal_stderr();
  phase = Phase::active;
  g_restore.phase.store(1);
  start_reading();
}

void Terminal::Impl::start_reading() {
  struct sigaction sa {};
  sa.sa_handler = on_resize_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &saved_winch);
  reader.start(in_fd);
}

void Terminal::Impl::stop_reading() {
  reader.stop();
  sigaction(SIGWINCH, &saved_winch, nullptr);
}

void Terminal::Impl::take_input() {
  int64_t now = 0;
  KeyReader::Input in = reader.take(now);
  for (auto [byte, at] : in.bytes) decoder.feed_byte(byte, at);
  decoder.settle(now);
  input_closed = in.closed;
  woken = woken || in.woken;
  for (const KeyDecoder::KeyEvent& e : decoder.take_events())
    if (event_sink) event_sink(e.code, e.down, e.at_ns);
  if (decoder.take_interrupt()) raise(SIGINT);  // the protocol made Ctrl+C a key
  if (events_answer_due && decoder.attributes_answered()) {
    events_answer_due = false;
    if (!decoder.protocol_answered()) {
      progressive(false);
      if (events_unsupported) events_unsupported();
    }
  }
  if (in.continued && phase == Phase::active) {
    // Back from a stop: the shell drew on the terminal meanwhile.
    in.resized = true;
    clearok(curscr, TRUE);
    if (cursor_state == 0) curs_set(1);  // the stop showed it; curses does not know
    cursor_state = -1;
  }
  if (in.resized && phase == Phase::active) {
    winsize ws{};
    if (ioctl(in_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resize_term(ws.ws_row, ws.ws_col);
    build_reset_sequence();
    paint(true);
  }
}

short Terminal::Impl::pair_for(int fg, int bg) {
  short& p = pairs[fg][bg];
  if (p == 0) {
    if (next_pair >= COLOR_PAIRS) return pairs[fg][0] != 0 ? pairs[fg][0] : 0;
    p = next_pair++;
    init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
  }
  return p;
}

void Terminal::Impl::draw_cell(int y, int x, const Cell& c) {
  const CellLook look = cell_look(c, depth);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.blink && can_blink) attrs |= A_BLINK;
  const short pair = depth == ColourDepth::none ? 0 : pair_for(look.fg, look.bg);
  if (utf8) {
    char32_t g = cp437_glyph(c.ch);
    wchar_t text[2] = {g == 0 ? L' ' : static_cast<wchar_t>(g), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);  // ERR in the bottom-right corner, drawn all the same
  } else {
    mvaddch(y, x,
            static_cast<chtype>(static_cast<unsigned char>(ascii_fallback(c.ch))) | attrs |
                static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

void Terminal::Impl::take_frame(const Screen& s) {
  // Copied whole every time: a few thousand cells, and a new Screen at the
  // old one's address may well have reached the same version.
  frame_rows = s.rows();
  frame.resize(static_cast<size_t>(frame_rows * Screen::kCols));
  for (int r = 1; r <= frame_rows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c)
      frame[static_cast<size_t>((r - 1) * Screen::kCols + c - 1)] = s.at(r, c);
  cursor_row = s.cursor_screen_row();
  cursor_col = s.cursor_screen_col();
  cursor_visible = s.cursor_visible();
}

void Terminal::Impl::forget_small_window_hint() {
  std::erase(notices, std::string(kSmallWindow));
  if (notice_text != kSmallWindow) return;
  notice_text.clear();
  notice_over_grid = false;
  for (int i = 0; i < notice_rows; ++i) {
    wmove(stdscr, notice_first + i, 0);
    clrtoeol();
    invalidate_terminal_row(notice_first + i);
  }
  notice_rows = 0;
}

void Terminal::Impl::invalidate_terminal_row(int t) {
  const int r = view.grid_row_at(t);
  if (r <= 0 || shown.size() != frame.size()) return;
  for (int c = 0; c < Screen::kCols; ++c)
    shown[static_cast<size_t>((r - 1) * Screen::kCols + c)].fg = 0xFF;  // no real cell has it
}

void Terminal::Impl::update_notice(int term_rows, int term_cols) {
  const auto now = SteadyClock::now();
  if (notice_over_grid && now < notice_until) return;  // each stays its time
  if (notices.empty() && !notice_over_grid) return;
  for (int i = 0; i < notice_rows; ++i) {
    wmove(stdscr, notice_first + i, 0);
    clrtoeol();
    if (notice_over_grid) invalidate_terminal_row(notice_first + i);  // the grid comes back
  }
  notice_over_grid = false;
  notice_text.clear();
  notice_more.clear();
  notice_rows = 0;
  if (notices.empty()) return;
  notice_text = std::move(notices.front());
  notices.pop_front();
  std::vector<std::string> lines = wrap_notice(utf8_to_cp437(notice_text), term_cols);
  const int shown_rows = view.body_rows + view.pinned_rows;
  const int spare = term_rows - shown_rows;
  if (spare >= static_cast<int>(lines.size())) {
    while (!notices.empty()) {
      const std::vector<std::string> more = wrap_notice(utf8_to_cp437(notices.front()), term_cols);
      if (lines.size() + more.size() > static_cast<size_t>(spare)) break;
      lines.insert(lines.end(), more.begin(), more.end());
      notice_more.push_back(std::move(notices.front()));
      notices.pop_front();
    }
  }
  const int wanted = std::max(static_cast<int>(lines.size()), 1);
  if (spare >= wanted || view.body_rows <= 1) {
    // Under the grid when it fits; a window of one body row has no better place.
    notice_first = notice_row(view, term_rows, cursor_row);
    notice_rows = std::min(wanted, std::max(term_rows - notice_first, 1));
  } else {
    // Over the body, on the side away from the cursor, never on the status rows.
    notice_rows = std::min(wanted, view.body_rows);
    notice_first = notice_row(view, term_rows, cursor_row) == 0 ? 0 : view.body_rows - notice_rows;
  }
  notice_over_grid = notice_first < shown_rows;
  // Over the grid a notice stays long enough to be read, then the grid is back.
  notice_until = now + kNoticeOverGrid * notice_rows;
  for (int i = 0; i < notice_rows; ++i) {
    const std::string& text = lines[static_cast<size_t>(i)];
    wmove(stdscr, notice_first + i, 0);
    clrtoeol();
    for (int x = 0; x < term_cols && x < static_cast<int>(text.size()); ++x)
      draw_cell(notice_first + i, x,
                Cell{static_cast<uint8_t>(text[static_cast<size_t>(x)]), 14, 0, false});
  }
}

void Terminal::Impl::paint(bool full) {
  if (frame.empty() || phase != Phase::active) return;
  int term_rows = 0, term_cols = 0;
  getmaxyx(stdscr, term_rows, term_cols);
  const Viewport v =
      choose_viewport(frame_rows, term_rows, term_cols, cursor_row, cursor_col, view);
  if (v.cropped() && !told_small) {
    told_small = true;
    notices.emplace_back(kSmallWindow);
  }
  if (!v.cropped()) forget_small_window_hint();
  if (full || !painted || !(v == view) || shown.size() != frame.size()) {
    view = v;
    werase(stdscr);
    shown.assign(frame.size(), Cell{0, 0xFF, 0xFF, false});
    // Drawn again, in their order.
    for (auto it = notice_more.rbegin(); it != notice_more.rend(); ++it) notices.push_front(*it);
    notice_more.clear();
    if (!notice_text.empty()) notices.push_front(notice_text);
    notice_text.clear();
    notice_over_grid = false;
    painted = true;
  }
  update_notice(term_rows, term_cols);
  for (int t = 0; t < v.body_rows + v.pinned_rows; ++t) {
    if (notice_over_grid && t >= notice_first && t < notice_first + notice_rows) continue;
    const int r = v.grid_row_at(t);
    for (int x = 0; x < v.cols; ++x) {
      const size_t i = static_cast<size_t>((r - 1) * Screen::kCols + v.left - 1 + x);
      if (shown[i] == frame[i]) continue;
      draw_cell(t, x, frame[i]);
      shown[i] = frame[i];
    }
  }
  const int ct = v.terminal_row_of(cursor_row), cx = cursor_col - v.left;
  const bool visible = cursor_visible && ct >= 0 && cx >= 0 && cx < v.cols;
  int old_y = 0, old_x = 0;
  getyx(stdscr, old_y, old_x);
  bool changed = is_wintouched(stdscr) || (visible && (old_y != ct || old_x != cx));
  if (visible) wmove(stdscr, ct, cx);
  if (cursor_state != (visible ? 1 : 0)) {
    curs_set(visible ? 1 : 0);
    cursor_state = visible ? 1 : 0;
    changed = true;
  }
  if (changed) refresh();  // an idle menu presents 20 times a second
}

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {}
Terminal::~Terminal() {
  restore();
}

void Terminal::present(const Screen& screen) {
  impl_->start();
  if (impl_->phase != Impl::Phase::active) return;
  impl_->take_frame(screen);
  impl_->paint(false);
}

void Terminal::bell() {
  if (impl_->phase == Impl::Phase::active) {
    beep();
  } else if (impl_->phase == Impl::Phase::fresh) {
    (void)!write(STDOUT_FILENO, "\a", 1);
  }
}

void Terminal::suspend() {
  Impl& m = *impl_;
  m.was_active = m.phase == Impl::Phase::active;
  if (m.phase != Impl::Phase::active && m.phase != Impl::Phase::fresh) return;
  // The child's Ctrl+Z stops us with it; curses must not take the terminal
  // back on SIGCONT while the child has it.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &m.saved_tstp);
  if (m.was_active) {
    m.stop_reading();  // the child reads the terminal now
    // The child gets the terminal's keys as it knows them.
    m.events_resume = m.events_on;
    m.progressive(false);
    endwin();
  }
  g_restore.phase.store(2);
  m.phase = Impl::Phase::suspended;
}

void Terminal::resume() {
  Impl& m = *impl_;
  if (m.phase != Impl::Phase::suspended) return;
  if (m.resume_hook) m.resume_hook();
  sigaction(SIGTSTP, &m.saved_tstp, nullptr);
  if (!m.was_active) {
    g_restore.phase.store(0);
    m.phase = Impl::Phase::fresh;
    return;
  }
  m.phase = Impl::Phase::active;
  g_restore.phase.store(1);
  winsize ws{};  // the window may have changed while the child had it
  if (ioctl(m.in_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  m.start_reading();
  if (std::exchange(m.events_resume, false)) m.progressive(true);
  clearok(curscr, TRUE);  // the child drew over everything
  m.cursor_state = -1;
  m.paint(true);
}

void Terminal::notice(std::string_view text) {
  impl_->notices.emplace_back(text);
}

bool Terminal::has_colours() const {
  impl_->start();
  return impl_->depth != ColourDepth::none;
}

void Terminal::leave_message(std::string_view text) {
  impl_->leave.emplace_back(text);
}

std::vector<std::string> Terminal::take_leave_messages() {
  return std::move(impl_->leave);
}

void Terminal::set_resume_hook(std::function<void()> hook) {
  impl_->resume_hook = std::move(hook);
}

std::string Terminal::read_key(int timeout_ms) {
  Impl& m = *impl_;
  if (m.decoder.ready() && m.phase != Impl::Phase::active) return m.decoder.take();
  m.start();
  if (m.phase != Impl::Phase::active) {
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000u);
    return {};
  }
  const int64_t deadline = steady_ns() + static_cast<int64_t>(std::max(timeout_ms, 0)) * 1'000'000;
  for (;;) {
    m.take_input();
    if (m.decoder.ready()) return m.decoder.take();
    if (m.woken) {
      m.woken = false;
      return {};
    }
    if (m.input_closed && !m.decoder.pending()) throw StopError("Se ha cerrado el terminal");
    const int64_t now = steady_ns();
    if (m.notice_over_grid && SteadyClock::now() >= m.notice_until) m.paint(false);
    if (now >= deadline) return {};
    // One sleep until a byte comes, the time is up, an Escape is decided or
    // a notice over the grid is due to go.
    int64_t wake = deadline;
    if (m.decoder.pending()) wake = std::min(wake, m.decoder.settle_at_ns());
    if (m.notice_over_grid)
      wake = std::min<int64_t>(wake, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         m.notice_until.time_since_epoch())
                                         .count());
    if (m.input_closed) {  // nothing more will come: only the Escape's delay to run out
      std::this_thread::sleep_until(SteadyClock::time_point(std::chrono::nanoseconds(wake)));
    } else {
      m.reader.wait(wake);
    }
  }
}

void Terminal::Impl::send_raw(std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(in_fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

void Terminal::Impl::progressive(bool on) {
  if (on == events_on) return;
  events_on = on;
  // Every key as an escape code, with its event type and alternate keys.
  send_raw(on ? "\x1b[>15u\x1b[?u\x1b[c" : "\x1b[<u");
  g_progressive.store(on);
  if (phase == Phase::active) build_reset_sequence();
}

void Terminal::report_key_events(std::vector<int> codes,
                                 std::function<void(int, bool, int64_t)> sink,
                                 std::function<void()> unsupported) {
  Impl& m = *impl_;
  m.start();
  m.decoder.set_event_codes(std::move(codes));
  m.event_sink = std::move(sink);
  m.events_unsupported = std::move(unsupported);
  m.decoder.forget_answers();
  m.events_answer_due = true;
  m.progressive(true);
}

void Terminal::stop_key_events() {
  Impl& m = *impl_;
  m.progressive(false);
  m.events_answer_due = false;
  m.decoder.set_event_codes({});
  m.event_sink = nullptr;
  m.events_unsupported = nullptr;
}

void Terminal::wake_reader() {
  impl_->reader.wake();
}

bool Terminal::escape_waiting() {
  Impl& m = *impl_;
  if (m.phase != Impl::Phase::active) return m.decoder.escape_next();
  m.take_input();
  return m.decoder.escape_next();
}

void Terminal::restore() {
  Impl& m = *impl_;
  if (m.phase == Impl::Phase::active) {
    m.progressive(false);
    m.stop_reading();
    g_restore.phase.store(0);
    endwin();
  }
  if (m.phase == Impl::Phase::suspended) g_restore.phase.store(0);
  if (m.scr != nullptr) {
    delscreen(m.scr);
    m.scr = nullptr;
  }
  if (m.tty_file != nullptr) {
    std::fclose(m.tty_file);
    m.tty_file = nullptr;
  }
  unmute_terminal_stderr();
  m.phase = Impl::Phase::ended;
}

}  // namespace kv
