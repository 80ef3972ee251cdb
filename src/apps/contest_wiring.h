// kv37's contest run from its surroundings: `--concurso [MINUTOS]`, KV_CALL,
// KV_BAND and KV_BAND_SEED, and the history under XDG_DATA_HOME, read here
// and not in the run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "band/band_mixer.h"
#include "band/band_setting.h"

namespace kv {

// `kv37 --concurso [MINUTOS]`: the run on the real platform; the exit status.
int run_contest_program(int argc, char** argv, const std::string& minutes_text, BandMixer& mixer,
                        const BandSetting& band, const std::vector<std::string>& band_notices);

// The contest runs' part of `kv37 --progreso`.
std::string contest_progress_section();

}  // namespace kv
