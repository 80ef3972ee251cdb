/*
 * Runs the transmit program with the keying named by KV_KEY and the paddle named by KV_PADDLE.
 * run_keyed receives the program and the paddle's opener as callbacks, and the opener is handed
 * the opened keying along with both texts.
 */
#include <cstdlib>
#include <string>

#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "keying/real_keying.h"
#include "paddle/real_paddle.h"
#include "transmit/transmit_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto status = kv::read_program_command_line(kv::Program::kv39, argc, argv, args)) {
    return *status;
  }
  return kv::run_program(argc, argv, [](kv::Platform& platform, const std::vector<std::string>&) {
    const char* kv_key = std::getenv("KV_KEY");
    const char* kv_paddle = std::getenv("KV_PADDLE");
    // An unset variable and an empty one are treated alike from here on.
    const std::string key = kv_key ? kv_key : "", paddle = kv_paddle ? kv_paddle : "";
    return kv::run_keyed(
        platform, key, [](kv::Platform& keyed) { return kv::run_transmit_program(keyed); },
        [&](kv::Platform& p, const kv::OpenedKeying& opened) {
          return kv::open_keyed_input(p, paddle, key, opened, 20);
        });
  });
}
