/*
 * Builds the real devices, hands them to the program body as a Platform, and turns its result or
 * an exception into an exit status, printing the message once the devices are gone.
 */
#include "platform/real_platform.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/console.h"
#include "platform/real_audio.h"
#include "platform/real_system.h"
#include "platform/real_terminal.h"

namespace kv {

int run_program(int argc, char** argv, const ProgramBody& body) {
  // Skips the program name; with argc 0 the range is empty rather than backwards.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string message;
  int status = 1;
  {
    const char* env = std::getenv("KV_SOUND");
    std::string notice;
    auto tone = open_tone_output(env ? env : "", notice);
    Terminal terminal;
    SystemClock clock;
    PosixLauncher launcher;
    Platform platform{terminal, terminal, *tone, clock, launcher};
    if (!notice.empty()) terminal.notice(notice);
    try {
      status = body(platform, args);
      // Skipped when the body throws.
      tone->drain();
    } catch (const StopError& e) {
      message = e.what();
    } catch (const std::exception& e) {
      message = e.what();
    }
    terminal.restore();
  }
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  return status;
}

}  // namespace kv
