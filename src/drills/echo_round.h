// Echo practice inside a listening drill: each item sounds, the student sends
// it back with the key, and what the decoder reads shows in the item's place
// as it is sent. The answer ends after a silence of a word gap at the working
// speed (two for items with blanks inside, whose own blanks are word gaps), or
// with Enter; it is then marked and counted as copy practice marks a typed
// copy. A miss sounds the item once more; the speed rises by one after three
// right answers in a row and falls by one after two misses in a row. At
// Escape the session, with its fist, goes into the history and the summary
// stays up until a key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "copy/copy_practice.h"
#include "core/session.h"
#include "drills/copy_round.h"
#include "paddle/fist_meter.h"
#include "paddle/key_input.h"
#include "paddle/morse_decoder.h"

namespace kv {

inline constexpr int kTriesPerItem = 2;
inline constexpr int kRightsToSpeedUp = 3;
inline constexpr int kMissesToSlowDown = 2;
// The rule, on the score row before the first answer.
inline constexpr const char* kEchoHint =
    "MANIPULE LO QUE OYE; 3 BIEN SEGUIDAS +1 PPM, 2 MAL SEGUIDAS -1 PPM";

class EchoRound {
 public:
  // The speed (the drill's and the keyer's) is put back, and the key
  // released, when the round ends.
  EchoRound(Session& s, const CopyPractice& practice, const CopyItemKind& kind, KeyedInput& key);
  ~EchoRound();
  EchoRound(const EchoRound&) = delete;
  EchoRound& operator=(const EchoRound&) = delete;

  // `item`, placed at row, col, is sounded by `sound` (false on Escape) and
  // answered, twice at most. False on Escape.
  bool run_item(std::string_view item, int row, int col, const std::function<bool()>& sound);
  void show_score() { round_.show_score(); }
  // Records the session with its fist and shows the summary until a key.
  void finish();

  const CopyTally& tally() const { return round_.tally(); }
  const FistMeter& fist() const { return meter_; }

 private:
  // The student's answer; nullopt on Escape.
  std::optional<std::string> read_answer(bool blanks_inside);
  void adapt_speed(bool right);

  Session& s_;
  VoiceGuard keep_;
  CopyRound round_;
  KeyedInput& key_;
  MorseDecoder decoder_;
  FistMeter meter_;
  int start_wpm_;
  int rights_in_row_ = 0, misses_in_row_ = 0;
};

// The history's fist columns and the summary's fist lines (CP437, at most 60
// columns each, seven lines) for what `meter` measured; nullopt and no lines
// when nothing was read.
std::optional<FistColumns> fist_columns(const FistMeter& meter);
std::vector<std::string> fist_summary_lines(const FistMeter& meter);

}  // namespace kv
