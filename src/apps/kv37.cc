#include "platform/console.h"
#include "platform/real_platform.h"

int main(int argc, char** argv) {
  return kv::run_program(argc, argv, [](kv::Platform& platform, const std::vector<std::string>&) {
    kv::Console console(platform);
    console.screen().print_line("kv37");
    console.present();
    return 0;
  });
}
