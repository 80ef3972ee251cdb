// Copy practice inside a listening drill: each item sounds with nothing
// shown, the student types the copy in the item's place, then the item is
// shown marked and the score row updated; at Escape the session goes into
// the history and a summary stays up until a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_practice.h"
#include "copy/copy_tally.h"
#include "copy/fist_columns.h"
#include "core/session.h"
#include "platform/ports.h"

namespace kv {

struct CopyItemKind {
  char drill;               // the menu letter, for the history
  int max_copy;             // characters a copy may hold, so it stays in its slot
  bool blank_ends;          // a blank ends the copy (groups, callsigns)
  const char* items;        // "GRUPOS", on the score row
  const char* items_right;  // "GRUPOS CORRECTOS", on the summary
  const char* title;        // the drill's name on the summary
  // On the score row before the first item; null: the copy's own.
  const char* hint = nullptr;
};

// What echo practice adds to a session: its name in the history, the fist's
// columns, and the fist's lines on the summary (rows 20-26).
struct SessionExtras {
  bool echo = false;
  std::optional<FistColumns> fist;
  std::vector<std::string> summary_lines;
};

inline constexpr int kScoreRow = 29;
inline constexpr int kCopyColour = 7;   // what the student typed
inline constexpr int kMissColour = 12;  // a character wrong or missing
inline constexpr int kDrillColour = 2;

class CopyRound {
 public:
  CopyRound(Session& s, const CopyPractice& practice, const CopyItemKind& kind);

  // The next item goes at row, col: the copy starts empty there.
  void start_item(int row, int col);
  // Takes every key typed so far into the copy and shows it. True on Escape.
  bool escape_typed();
  // After the item has sounded: waits for the end of the copy (Enter, or a
  // blank when blank_ends), then shows the item marked with the copy under
  // it where they differ, and counts it. False when Escape was read instead.
  bool finish_item(std::string_view item, float speed_wpm);
  // Shows `copy` as the copy in the item's place (an answer taken elsewhere).
  void show_copy_text(std::string copy);
  // Shows the item marked with the copy shown under it where they differ,
  // and counts it.
  void mark_copy(std::string_view item, float speed_wpm);
  // The score row, or a hint before the first item: on every fresh page.
  void show_score();
  // Records the session (a notice on the summary when it cannot) and shows
  // the summary until a key.
  void finish(const SessionExtras& extras = {});

  const CopyTally& tally() const { return tally_; }

 private:
  // False on Escape.
  bool take_key(const std::string& key);
  void show_copy();

  Session& s_;
  const CopyPractice& practice_;
  const CopyItemKind& kind_;
  LocalTime started_;
  CopyTally tally_;
  std::string copy_;
  bool ended_ = false;
  int row_ = 1, col_ = 1;
};

}  // namespace kv
