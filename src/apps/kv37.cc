#include "apps/real_platform.h"
#include "shell/practice_program.h"

int main(int argc, char** argv) {
  return kv::run_program(argc, argv, [](kv::Platform& platform, const std::vector<std::string>&) {
    return kv::run_practice_program(platform);
  });
}
