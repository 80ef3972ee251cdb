#include "apps/copy_wiring.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "copy/progress_report.h"
#include "drills/copy_drills.h"

namespace kv {

namespace {

std::filesystem::path history_from_env() {
  return history_file(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace

std::optional<int> copy_command(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "--progreso") return std::nullopt;
  FileHistoryStore store(history_from_env());
  return print_progress(std::cout, store.read_all());
}

CopyWiring::CopyWiring(Display& display) {
  const char* value = std::getenv("KV_COPY");
  if (!parse_copy_mode(value, practice_.mode)) display.notice(copy_mode_notice(value));
  if (practice_.mode == CopyMode::off) return;
  store_ = std::make_unique<FileHistoryStore>(history_from_env());
  practice_.history = store_.get();
}

void CopyWiring::apply(PracticeDrills& drills) const {
  if (practice_.mode == CopyMode::off) return;
  const CopyPractice* p = &practice_;
  drills.random_series = [p](Session& s) { run_random_series_copy(s, *p); };
  drills.callsigns = [p](Session& s) { run_callsign_drill_copy(s, *p); };
  drills.word_listening = [p](Session& s) { run_word_listening_copy(s, *p); };
}

}  // namespace kv
