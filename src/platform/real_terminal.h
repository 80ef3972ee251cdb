// The terminal adapter: shows the screen grid with ncursesw and reads keys as
// PC key codes. The only file that includes <curses.h> is real_terminal.cc.
#pragma once

#include <memory>

#include "platform/ports.h"

namespace kv {

class Terminal : public Display, public Keyboard {
 public:
  Terminal();
  ~Terminal() override;  // restores the terminal
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const Screen& screen) override;
  void bell() override;
  void suspend() override;
  void resume() override;
  void notice(std::string_view text) override;
  void leave_message(std::string_view text) override;
  std::string read_key(int timeout_ms) override;

  // Puts the terminal back as it was; safe to call more than once and from
  // the stopping paths (errors, signals).
  void restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
