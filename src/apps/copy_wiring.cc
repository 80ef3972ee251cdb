#include "apps/copy_wiring.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "copy/progress_report.h"
#include "drills/copy_drills.h"
#include "platform/real_files.h"

namespace kv {

namespace {

std::filesystem::path history_from_env() {
  return history_file(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace

int print_progress_report(std::ostream& out, std::ostream&, std::string_view more) {
  RealFiles files;
  FileHistoryStore store(files, history_from_env());
  return print_progress(out, store.read_all(), more);
}

CopyWiring::CopyWiring(Platform& platform) {
  const char* value = std::getenv("KV_COPY");
  if (!parse_copy_mode(value, practice_.mode)) platform.display.notice(copy_mode_notice(value));
  if (practice_.mode == CopyMode::off) return;
  store_ = std::make_unique<FileHistoryStore>(platform.files, history_from_env());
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
