// The contest's screens on the 80x30 grid, in the suite's colours and box
// characters: the run (clock, time left, QSOs, rate and score on top, the
// latest QSOs in the middle, the entry fields and the keys at the bottom)
// and the score screen. What is sent and heard is never printed.
#pragma once

#include <string>
#include <vector>

#include "contest/contest_log.h"
#include "platform/screen.h"

namespace kv {

struct ContestView {
  std::string clock;  // "12:00:05"
  int seconds_left = 0;
  int qsos = 0, rate = 0, score = 0;
  int wpm = 0;
  std::string call, number;  // the fields
  int field = 0;             // 0 the call, 1 the number
  int cursor = 0;            // in the field
  std::string status;        // one line under the fields
};

inline constexpr int kContestLogRows = 14;
inline constexpr int kCallFieldCols = 13, kNumberFieldCols = 6;

// The frame and everything that stays.
void draw_contest_frame(Screen& sc, const std::string& my_call, int minutes);
// The top line, the fields and the status; puts the cursor in its field.
void draw_contest_view(Screen& sc, const ContestView& v);
// The latest QSOs as the student logged them, newest at the bottom.
void draw_contest_log(Screen& sc, const std::vector<LoggedQso>& log);

struct ScoreFacts {
  ContestScore score;
  std::vector<LoggedQso> wrong;
  std::vector<std::string> unworked;
  std::string cabrillo_line;  // where the log went, or why not
  std::string history_line;   // "" when fine
};
void draw_score_screen(Screen& sc, const ScoreFacts& f);

}  // namespace kv
