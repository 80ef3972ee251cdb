#include <unistd.h>

#include "help/help_viewer.h"
#include "apps/real_platform.h"

int main(int argc, char** argv) {
  // Half the machine's memory: a file that needs more is refused, not swapped.
  const long pages = sysconf(_SC_PHYS_PAGES), page_bytes = sysconf(_SC_PAGESIZE);
  const size_t limit = pages > 0 && page_bytes > 0
                           ? static_cast<size_t>(pages) / 2 * static_cast<size_t>(page_bytes)
                           : static_cast<size_t>(-1);
  return kv::run_program(argc, argv, [limit](kv::Platform& platform, const auto& args) {
    return kv::run_help_viewer(platform, args, ".", limit);
  });
}
