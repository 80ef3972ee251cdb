#include <cstdlib>
#include <optional>

#include "apps/contest_wiring.h"
#include "apps/copy_wiring.h"
#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "band/band_conditions.h"
#include "morse/morse_table.h"
#include "shell/practice_program.h"

int main(int argc, char** argv) {
  // Band conditions (KV_BAND) lie over every output's sound; the mixer is
  // never destroyed, so no audio thread can outlive it, however the program ends.
  static kv::BandMixer& band_mixer = *new kv::BandMixer;
  std::vector<std::string> band_notices;
  const char* band_env = std::getenv("KV_BAND");
  const kv::BandSetting band_setting =
      kv::parse_band_setting(band_env ? band_env : "", band_notices);
  const uint64_t band_seed =
      band_setting.on ? kv::band_seed(std::getenv("KV_BAND_SEED"), band_notices) : 0;
  std::vector<std::string> args;
  std::string contest_minutes;
  if (auto status = kv::read_program_command_line(
          kv::Program::kv37, argc, argv, args,
          {{"--progreso", "muestra el progreso de la práctica de copia (KV_COPY) y de los concursos",
            [](std::ostream& out, std::ostream& err) {
              return kv::print_progress_report(out, err, kv::contest_progress_section());
            }},
           {"--concurso", "concurso simulado de MINUTOS (10): usted llama CQ",
            [&](std::ostream&, std::ostream&) {
              return kv::run_contest_program(argc, argv, contest_minutes, band_mixer, band_setting,
                                             band_notices);
            },
            "[MINUTOS]", &contest_minutes}})) {
    return *status;
  }
  if (band_setting.on) kv::ToneRenderer::set_program_mix(&band_mixer);
  return kv::run_program(argc, argv, [&](kv::Platform& platform, const std::vector<std::string>&) {
    for (const std::string& notice : band_notices) platform.display.notice(notice);
    kv::PracticeDrills drills = kv::suite_drills();
    const kv::CopyWiring copy(platform);
    copy.apply(drills);
    std::optional<kv::BandConditions> band;
    if (band_setting.on) band.emplace(band_mixer, band_setting, band_seed);
    if (kv::BandConditions* b = band ? &*band : nullptr) {
      drills = {kv::with_band(b, drills.random_series), kv::with_band(b, drills.callsigns),
                kv::with_band(b, drills.word_listening), kv::with_band(b, drills.qso)};
    }
    return kv::run_practice_program(platform, drills, kv::practice_table());
  });
}
