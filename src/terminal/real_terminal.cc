#include "terminal/real_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/console.h"
#include "platform/cp437.h"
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
  char reset[256] = {};
  size_t reset_len = 0;
};
SignalRestore g_restore;
static_assert(std::atomic<int>::is_always_lock_free);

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
  g_restore.reset_len = g_building;
}

std::optional<TermKey> term_key_of(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(48)) return function_term_key(code - KEY_F0);
  switch (code) {
    case KEY_UP:
    case KEY_SR:
      return TermKey::up;
    case KEY_DOWN:
    case KEY_SF:
      return TermKey::down;
    case KEY_LEFT:
    case KEY_SLEFT:
      return TermKey::left;
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return TermKey::right;
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND:
      return TermKey::home;
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT:
      return TermKey::end;
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
      return TermKey::page_up;
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
      return TermKey::page_down;
    case KEY_IC:
    case KEY_SIC:
      return TermKey::insert;
    case KEY_DC:
    case KEY_SDC:
      return TermKey::del;
    case KEY_BACKSPACE:
      return TermKey::backspace;
    case KEY_ENTER:
      return TermKey::enter;
    case KEY_BTAB:
      return TermKey::back_tab;
    case KEY_B2:
      return TermKey::keypad_centre;
    default:
      return std::nullopt;
  }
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
}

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
  bool notice_over_grid = false;
  int notice_at = -1;  // the terminal row the notice was drawn on
  SteadyClock::time_point notice_until{};
  bool told_small = false;

  KeyDecoder decoder;
  int early_returns = 0;
  bool curses_may_hold_input = true;  // until a getch() has come back empty
  // The keypad mode curses turns on at its next read also switches the
  // numeric keypad to application codes, which some descriptions read as
  // Home, PgUp...: once it is on, the keypad is put back to digits.
  bool keypad_digits = false, keypad_sent = false;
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
  // Waits for input; false when none came in time. Throws StopError when
  // the terminal has gone away.
  bool wait_for_input(int wait_ms);
};

void Terminal::Impl::start() {
  if (phase != Phase::fresh) return;
  g_restore.fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
  tcgetattr(g_restore.fd, &g_restore.shell_mode);
  scr = newterm(nullptr, stdout, stdin);
  if (scr == nullptr) {
    phase = Phase::ended;
    const char* term = std::getenv("TERM");
    throw StopError(std::string("No se puede usar este terminal (TERM=") + (term ? term : "") +
                    ")");
  }
  set_term(scr);
  cbreak();  // Ctrl+C stays a signal that ends the program cleanly
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  const char* smkx = tigetstr("smkx");
  keypad_digits = smkx != nullptr && smkx != reinterpret_cast<const char*>(-1) &&
                  std::strstr(smkx, "\033=") != nullptr;
  meta(stdscr, TRUE);
  set_escdelay(25);
  // Curses drops every attribute of a cell asking for one the terminal lacks.
  const char* blink_cap = tigetstr("blink");
  can_blink = blink_cap != nullptr && blink_cap != reinterpret_cast<const char*>(-1);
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
  phase = Phase::active;
  g_restore.phase.store(1);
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
  wmove(stdscr, notice_at, 0);
  clrtoeol();
  invalidate_terminal_row(notice_at);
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
  if (notice_over_grid) invalidate_terminal_row(notice_at);  // the grid comes back there
  notice_over_grid = false;
  notice_text.clear();
  if (notices.empty()) return;
  notice_text = std::move(notices.front());
  notices.pop_front();
  const int row = notice_row(view, term_rows, cursor_row);
  notice_at = row;
  notice_over_grid = row < view.body_rows + view.pinned_rows;
  notice_until = now + kNoticeOverGrid;
  std::string text = utf8_to_cp437(notice_text);
  wmove(stdscr, row, 0);
  clrtoeol();
  for (int x = 0; x < term_cols && x < static_cast<int>(text.size()); ++x)
    draw_cell(row, x, Cell{static_cast<uint8_t>(text[static_cast<size_t>(x)]), 14, 0, false});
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
    if (!notice_text.empty()) notices.push_front(notice_text);  // drawn again
    notice_text.clear();
    notice_over_grid = false;
    painted = true;
  }
  update_notice(term_rows, term_cols);
  for (int t = 0; t < v.body_rows + v.pinned_rows; ++t) {
    if (notice_over_grid && t == notice_at) continue;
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

bool Terminal::Impl::wait_for_input(int wait_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int n = poll(&p, 1, wait_ms);
  if (n < 0) return errno == EINTR;  // a resize: curses has it for us
  if (n == 0) return false;
  // Readable, yet curses read nothing: the end of input. Once may be a race.
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) || ++early_returns >= 3)
    throw StopError("Se ha cerrado el terminal");
  return true;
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
  if (m.was_active) endwin();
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
  m.keypad_sent = false;
  g_restore.phase.store(1);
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
  if (m.decoder.ready()) return m.decoder.take();
  m.start();
  if (m.phase != Impl::Phase::active) {
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000u);
    return {};
  }
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    if (m.notice_over_grid && SteadyClock::now() >= m.notice_until) m.paint(false);
    // Curses is only asked for what is there (its own timed wait wakes up
    // every few milliseconds, and even a look costs it a dozen system
    // calls); the wait for input is one poll(). Once curses has returned
    // nothing, it holds no input of its own until the terminal has more.
    if (!m.decoder.pending() && !m.curses_may_hold_input) {
      // Rounded up: a wait cut short by rounding makes callers look again at once.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
      if (!m.wait_for_input(static_cast<int>(std::max<int64_t>(left, 0)))) return {};
    }
    timeout(m.decoder.pending() ? m.decoder.continuation_wait_ms() : 0);
    const int c = getch();
    m.curses_may_hold_input = c != ERR;
    if (m.keypad_digits && !m.keypad_sent) {
      m.keypad_sent = true;
      (void)!write(g_restore.fd, "\033>", 2);  // DECKPNM
    }
    if (c == ERR) {
      if (m.decoder.pending()) {
        m.decoder.timed_out();
      } else {
        continue;  // waits above, or returns when the time is up
      }
    } else if (c == KEY_RESIZE) {
      build_reset_sequence();
      m.paint(true);
    } else {
      m.early_returns = 0;
      if (c >= KEY_MIN) {
        if (auto k = term_key_of(c)) m.decoder.feed_key(*k);
      } else {
        m.decoder.feed_byte(static_cast<uint8_t>(c));
      }
    }
    if (m.decoder.ready()) return m.decoder.take();
  }
}

void Terminal::restore() {
  Impl& m = *impl_;
  if (m.phase == Impl::Phase::active) {
    g_restore.phase.store(0);
    endwin();
  }
  if (m.phase == Impl::Phase::suspended) g_restore.phase.store(0);
  if (m.scr != nullptr) {
    delscreen(m.scr);
    m.scr = nullptr;
  }
  m.phase = Impl::Phase::ended;
}

}  // namespace kv
