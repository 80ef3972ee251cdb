// The terminal adapter: shows the screen grid with ncursesw and reads keys as
// PC key codes. The only file that includes <curses.h> is real_terminal.cc.
// The terminal is taken over at the first present() or read_key(), so a
// program that ends before it draws leaves it untouched. Taking it over
// throws StopError when there is no terminal, or one that cannot place the
// cursor; when a standard stream is not the terminal, /dev/tty is used. One
// Terminal at a time per process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace kv {

class Terminal : public Display, public Keyboard {
 public:
  Terminal();
  ~Terminal() override;  // restores the terminal
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // A grid larger than the terminal shows the part that holds the cursor,
  // with the status rows kept in view, and says once that a larger window
  // shows it whole.
  void present(const Screen& screen) override;
  void bell() override;
  void suspend() override;
  void resume() override;
  // Shown on the terminal row under the grid when there is one (it stays
  // until the next notice), otherwise over the last row for a few seconds.
  void notice(std::string_view text) override;
  void leave_message(std::string_view text) override;
  // Starts the terminal if needed: the answer depends on it.
  bool has_colours() const override;
  // Escape arrives after about 25 ms; Alt+1..Alt+9, Alt+0, Alt+- and Alt+=
  // give F1..F12. Throws StopError when the terminal has gone away.
  // Bytes are read as they arrive: an Escape and a key typed after it stay
  // two keys, however late the program looks.
  std::string read_key(int timeout_ms) override;
  bool escape_waiting() override;
  // Makes the read_key() waiting now, or the next one, return "" at once
  // when no key is there: another thread has something for the program (a
  // key's edge to show). Any thread; never blocks.
  void wake_reader();
  // While sending with the terminal's keys: asks the terminal to report
  // presses and releases (the progressive keyboard protocol) and gives those
  // of `codes` (kitty key codes) to `sink`, with their arrival times, from
  // within read_key(); every other key stays a key. When the terminal
  // answers that it does not speak the protocol, `unsupported` is called
  // once and the terminal is left as it was. The terminal's mode is put back
  // by stop_key_events() and on every way out.
  void report_key_events(std::vector<int> codes,
                         std::function<void(int code, bool down, int64_t at_ns)> sink,
                         std::function<void()> unsupported);
  void stop_key_events();

  // Puts the terminal back as it was; safe to call more than once and from
  // the stopping paths (errors, signals). Nothing is drawn afterwards.
  void restore();
  // The texts given to leave_message(), in order, to print after restore().
  std::vector<std::string> take_leave_messages();
  // Runs in resume() when the child program is done, before the terminal is
  // taken back: the stop-signal handling ends the program there when a
  // signal came while the child had the terminal.
  void set_resume_hook(std::function<void()> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// For signal handlers and the last-resort exits (async-signal-safe): while
// this process draws on the terminal, puts the terminal's modes and screen
// back as they were and stops drawing. Does nothing otherwise.
void restore_terminal_from_signal();
// For a stop signal (Ctrl+Z), async-signal-safe: before the stop, puts the
// terminal back as restore_terminal_from_signal() does and says whether this
// process was drawing on it; after it, takes it back (our modes and screen)
// and has the whole screen drawn again by the program's thread.
bool suspend_terminal_from_signal();
void resume_terminal_from_signal();
// True while a child program has the terminal (between suspend and resume).
bool terminal_handed_over();

}  // namespace kv
