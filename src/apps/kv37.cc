#include <cstdlib>
#include <optional>

#include "apps/copy_wiring.h"
#include "apps/program_options.h"
#include "apps/real_platform.h"
#include "band/band_conditions.h"
#include "copy/copy_practice.h"
#include "morse/morse_table.h"
#include "paddle/real_paddle.h"
#include "shell/practice_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto status = kv::read_program_command_line(
          kv::Program::kv37, argc, argv, args,
          {{"--progreso", "muestra el progreso de la practica de copia (KV_COPY)",
            kv::print_progress_report}})) {
    return *status;
  }
  // Band conditions (KV_BAND) lie over every output's sound; the mixer is
  // never destroyed, so no audio thread can outlive it, however the program ends.
  static kv::BandMixer& band_mixer = *new kv::BandMixer;
  std::vector<std::string> band_notices;
  const char* band_env = std::getenv("KV_BAND");
  const kv::BandSetting band_setting =
      kv::parse_band_setting(band_env ? band_env : "", band_notices);
  if (band_setting.on) kv::ToneRenderer::set_program_mix(&band_mixer);
  return kv::run_program(argc, argv, [&](kv::Platform& platform, const std::vector<std::string>&) {
    for (const std::string& notice : band_notices) platform.display.notice(notice);
    kv::PracticeDrills drills = kv::suite_drills();
    // Echo practice sends with the operator's key (KV_PADDLE), sidetone only.
    kv::CopyMode copy_mode = kv::CopyMode::off;
    std::unique_ptr<kv::KeyedInput> key;
    const char* paddle = std::getenv("KV_PADDLE");
    if (kv::parse_copy_mode(std::getenv("KV_COPY"), copy_mode) && copy_mode == kv::CopyMode::echo &&
        paddle != nullptr && *paddle != '\0')
      key = kv::open_paddle(platform, paddle, 20);
    const kv::CopyWiring copy(platform, key.get());
    copy.apply(drills);
    std::optional<kv::BandConditions> band;
    if (band_setting.on)
      band.emplace(band_mixer, band_setting, kv::band_seed(std::getenv("KV_BAND_SEED")));
    if (kv::BandConditions* b = band ? &*band : nullptr) {
      drills = {kv::with_band(b, drills.random_series), kv::with_band(b, drills.callsigns),
                kv::with_band(b, drills.word_listening), kv::with_band(b, drills.qso)};
    }
    return kv::run_practice_program(platform, drills, kv::practice_table());
  });
}
