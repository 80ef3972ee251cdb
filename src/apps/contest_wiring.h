// kv37's contest run from its surroundings: `--concurso [MINUTOS]`, KV_CALL,
// KV_BAND and KV_BAND_SEED, and the history under XDG_DATA_HOME, read here
// and not in the run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "apps/band_wiring.h"

namespace kv {

// `kv37 --concurso [MINUTOS]`: the run on the real platform; the exit status.
int run_contest_program(int argc, char** argv, const std::string& minutes_text,
                        const BandWiring& band);

// The contest runs' part of `kv37 --progreso`.
std::string contest_progress_section();

}  // namespace kv
