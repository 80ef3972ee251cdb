// kv37's copy practice from its surroundings: `--progreso` before anything
// starts, and KV_COPY, XDG_DATA_HOME and HOME read here, not in the drills.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "copy/copy_practice.h"
#include "platform/ports.h"
#include "shell/practice_program.h"

namespace kv {

// `kv37 --progreso`: prints the progress report and gives the exit status.
int print_progress_report(std::ostream& out, std::ostream& err);

// What KV_COPY asks for, with the history file in place. An unusable value
// gives one notice on `display` and leaves the drills as they are. Echo
// practice (KV_COPY=eco) sends with `key`; without one (null) it gives one
// notice and is copy practice.
class CopyWiring {
 public:
  explicit CopyWiring(Platform& platform, KeyedInput* key = nullptr);
  // Puts the copy versions of drills A, D and P in place when asked for.
  void apply(PracticeDrills& drills) const;

 private:
  std::unique_ptr<HistoryStore> store_;
  CopyPractice practice_;
};

}  // namespace kv
