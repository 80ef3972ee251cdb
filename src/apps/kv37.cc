#include <cstdlib>
#include <optional>

#include "apps/real_platform.h"
#include "band/band_conditions.h"
#include "drills/callsign_drill.h"
#include "drills/random_series.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "qso/qso_simulator.h"
#include "shell/practice_program.h"

int main(int argc, char** argv) {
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
    std::optional<kv::BandConditions> band;
    if (band_setting.on)
      band.emplace(band_mixer, band_setting, kv::band_seed(std::getenv("KV_BAND_SEED")));
    kv::BandConditions* b = band ? &*band : nullptr;
    const kv::PracticeDrills drills{
        kv::with_band(b, kv::run_random_series), kv::with_band(b, kv::run_callsign_drill),
        kv::with_band(b, kv::run_word_listening), kv::with_band(b, kv::run_qso_simulator)};
    return kv::run_practice_program(platform, drills, kv::practice_table());
  });
}
