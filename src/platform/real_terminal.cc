// Placeholder until the ncursesw adapter lands.
#include "platform/real_terminal.h"

#include <unistd.h>

namespace kv {

// Defined ahead of the constructor and destructor, because unique_ptr needs the complete type to
// create and delete it.
struct Terminal::Impl {};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {}
Terminal::~Terminal() { restore(); }
void Terminal::present(const Screen&) {}
void Terminal::bell() {}
void Terminal::suspend() {}
void Terminal::resume() {}
void Terminal::notice(std::string_view) {}
void Terminal::leave_message(std::string_view) {}
// Sleeps out the timeout, so a loop that polls for keys waits between calls.
std::string Terminal::read_key(int timeout_ms) {
  usleep(static_cast<useconds_t>(timeout_ms) * 1000u);
  return {};
}
void Terminal::restore() {}

}  // namespace kv
