/*
 * Shows help files in the viewer, with a size limit taken from the machine's memory and the
 * installed folder as a second place to look. It runs without sound.
 */
#include <unistd.h>

#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "core/delivered_files.h"
#include "help/help_viewer.h"
#include "platform/real_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> files;
  if (auto status = kv::read_program_command_line(kv::Program::kv37hlp, argc, argv, files)) {
    return *status;
  }
  // Half the machine's memory: a file that needs more is refused, not swapped.
  const long pages = sysconf(_SC_PHYS_PAGES), page_bytes = sysconf(_SC_PAGESIZE);
  // Halving the pages first keeps the product small: 4194304 pages of 4096 bytes give 8 GiB. When
  // sysconf reports nothing usable, the largest size_t stands for no limit.
  const size_t limit = pages > 0 && page_bytes > 0
                           ? static_cast<size_t>(pages) / 2 * static_cast<size_t>(page_bytes)
                           : static_cast<size_t>(-1);
  const auto installed = kv::delivered_folder(kv::executable_directory());
  return kv::run_program(
      argc, argv,
      [&](kv::Platform& platform, const auto&) {
        return kv::run_help_viewer(platform, files, ".", limit, installed);
      },
      /*mix=*/nullptr, /*sound=*/false);
}
