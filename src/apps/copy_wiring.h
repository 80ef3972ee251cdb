// kv37's copy practice from its surroundings: `--progreso` before anything
// starts, and KV_COPY, XDG_DATA_HOME and HOME read here, not in the drills.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "copy/copy_practice.h"
#include "paddle/key_input.h"
#include "platform/ports.h"
#include "shell/practice_program.h"

namespace kv {

// `kv37 --progreso`: prints the progress report, with `more` after the
// copy's part, and gives the exit status.
int print_progress_report(std::ostream& out, std::ostream& err, std::string_view more = {});

// The operator's key (KV_PADDLE) for echo practice, when KV_COPY asks for
// it: the sidetone only, no key line. Null otherwise, or with one notice when
// KV_PADDLE cannot be used.
std::unique_ptr<KeyedInput> open_echo_key(Platform& platform);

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
