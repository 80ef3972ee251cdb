#include <cstdlib>

#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "keying/real_keying.h"
#include "transmit/transmit_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto status = kv::read_program_command_line(kv::Program::kv39, argc, argv, args)) {
    return *status;
  }
  return kv::run_program(argc, argv, [](kv::Platform& platform, const std::vector<std::string>&) {
    const char* kv_key = std::getenv("KV_KEY");
    const char* kv_paddle = std::getenv("KV_PADDLE");
    return kv::run_keyed(platform, kv_key ? kv_key : "", kv_paddle ? kv_paddle : "",
                         [](kv::Platform& keyed) { return kv::run_transmit_program(keyed); });
  });
}
