/*
 * Reads the band settings and the command line, then either ends with an option's status or starts
 * the practice menu. The progress report and the contest run inside the command-line reading, so
 * neither reaches the second run_program call. The band wiring is made first because the contest
 * option and the practice both use it.
 */
#include "apps/band_wiring.h"
#include "apps/contest_wiring.h"
#include "apps/copy_wiring.h"
#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "morse/morse_table.h"
#include "shell/practice_program.h"

int main(int argc, char** argv) {
  // Band conditions lie over every output's sound, so they are read first.
  kv::BandWiring band;
  std::vector<std::string> args;
  std::string contest_minutes;
  if (auto status = kv::read_program_command_line(
          kv::Program::kv37, argc, argv, args,
          {{"--progreso",
            "muestra el progreso de la práctica de copia (KV_COPY) y de los concursos",
            [](std::ostream& out, std::ostream& err) {
              return kv::print_progress_report(out, err, kv::contest_progress_section());
            }},
           {"--concurso", "concurso simulado de MINUTOS (10): usted llama CQ",
            [&](std::ostream&, std::ostream&) {
              return kv::run_contest_program(argc, argv, contest_minutes, band);
            },
            "[MINUTOS]", &contest_minutes}})) {
    return *status;
  }
  return kv::run_program(
      argc, argv,
      [&](kv::Platform& platform, const std::vector<std::string>&) {
        band.show_notices(platform.display);
        kv::PracticeDrills drills = kv::suite_drills();
        const std::unique_ptr<kv::KeyedInput> key = kv::open_echo_key(platform);
        const kv::CopyWiring copy(platform, key.get());
        copy.apply(drills);
        // Comes after copy.apply(), which assigns whole drills: in the other order the copy
        // versions would replace the ones already put under the band.
        band.apply(drills);
        return kv::run_practice_program(platform, drills, kv::practice_table());
      },
      band.mix());
}
