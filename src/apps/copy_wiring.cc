/*
 * Picks, from KV_COPY, the versions of three practice drills to run and gives them their history
 * and key. The CopyWiring constructor settles the mode, falling back where something is lacking,
 * and apply() then replaces the drills by that mode alone. The replaced drills keep a pointer to
 * the object's practice_, so the CopyWiring and the key must outlive them.
 */
#include "apps/copy_wiring.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "copy/koch_course.h"
#include "copy/progress_report.h"
#include "drills/copy_drills.h"
#include "drills/echo_drills.h"
#include "drills/koch_drill.h"
#include "paddle/real_paddle.h"
#include "platform/real_files.h"

namespace kv {

namespace {

std::filesystem::path history_from_env() {
  return history_file(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace

int print_progress_report(std::ostream& out, std::ostream& err, std::string_view more) {
  RealFiles files;
  FileHistoryStore store(files, history_from_env());
  return print_progress(out, err, store, more);
}

std::unique_ptr<KeyedInput> open_echo_key(Platform& platform) {
  CopyMode mode = CopyMode::off;
  const char* paddle = std::getenv("KV_PADDLE");
  // The paddle is opened only when KV_COPY parses as echo and KV_PADDLE has text; in other modes
  // the device is left alone.
  if (!parse_copy_mode(std::getenv("KV_COPY"), mode) || mode != CopyMode::echo ||
      paddle == nullptr || *paddle == '\0')
    return nullptr;
  // The echo drills set the keyer's speed from the settings as they start.
  return open_paddle(platform, paddle, 20);
}

CopyWiring::CopyWiring(Platform& platform, KeyedInput* key) {
  const char* value = std::getenv("KV_COPY");
  std::string koch_notice;
  // The Koch forms are tried first, since they also carry a lesson; what they refuse goes to the
  // general parser, and only its refusal gives the unusable-value notice.
  if (value != nullptr && parse_koch_value(value, practice_.koch_lesson, koch_notice)) {
    practice_.mode = CopyMode::koch;
    if (!koch_notice.empty()) platform.display.notice(koch_notice);
  } else if (!parse_copy_mode(value, practice_.mode)) {
    platform.display.notice(copy_mode_notice(value));
  }
  if (practice_.mode == CopyMode::off) return;
  // After this step echo mode implies a key, which lets apply() hand p->key to the echo drills
  // without a test.
  if (practice_.mode == CopyMode::echo && key == nullptr) {
    platform.display.notice(echo_without_key_notice());
    practice_.mode = CopyMode::copy;
  }
  practice_.key = key;
  store_ = std::make_unique<FileHistoryStore>(platform.files, history_from_env());
  practice_.history = store_.get();
}

void CopyWiring::apply(PracticeDrills& drills) const {
  if (practice_.mode == CopyMode::off) return;
  const CopyPractice* p = &practice_;
  if (practice_.mode == CopyMode::echo) {
    drills.random_series = [p](Session& s) { run_random_series_echo(s, *p, p->key); };
    drills.callsigns = [p](Session& s) { run_callsign_drill_echo(s, *p, p->key); };
    drills.word_listening = [p](Session& s) { run_word_listening_echo(s, *p, p->key); };
    return;
  }
  if (practice_.mode == CopyMode::koch) {
    // One KochDrill is shared by all copies of this function, so its state carries over from one
    // run of the drill to the next.
    drills.random_series = [koch = std::make_shared<KochDrill>(practice_)](Session& s) {
      koch->run(s);
    };
  } else {
    drills.random_series = [p](Session& s) { run_random_series_copy(s, *p); };
  }
  drills.callsigns = [p](Session& s) { run_callsign_drill_copy(s, *p); };
  drills.word_listening = [p](Session& s) { run_word_listening_copy(s, *p); };
}

}  // namespace kv
