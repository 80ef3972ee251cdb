#include "morse/morse_table.h"
#include "platform/real_platform.h"
#include "shell/practice_program.h"

namespace {
// Stand-ins until the drills are wired in: each returns to the menu at once.
void run_random_series(kv::Session&) {}
void run_callsign_drill(kv::Session&) {}
void run_word_listening(kv::Session&) {}
void run_qso_simulator(kv::Session&) {}
}  // namespace

int main(int argc, char** argv) {
  return kv::run_program(argc, argv, [](kv::Platform& platform, const std::vector<std::string>&) {
    const kv::PracticeDrills drills{run_random_series, run_callsign_drill, run_word_listening,
                                    run_qso_simulator};
    return kv::run_practice_program(platform, drills, kv::practice_table());
  });
}
