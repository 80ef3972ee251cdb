// `kv37 --concurso`: a contest run where the student is the station every
// caller wants. The student calls CQ and works the callers with the F-keys
// or Enter, types each call and number into the fields and logs the QSO; at
// the end comes the score screen, the run's line in the history and the
// Cabrillo log in the current folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contest/contest_air.h"
#include "contest/contest_log.h"
#include "core/session.h"

namespace kv {

class HistoryStore;

inline constexpr int kDefaultContestMinutes = 10;
inline constexpr int kLongestContestMinutes = 480;

struct ContestOptions {
  int minutes = kDefaultContestMinutes;
  std::string my_call = "Q0XYZ";
  uint64_t seed = 1;
  ContestAir* air = nullptr;        // null: the callers are not heard
  HistoryStore* history = nullptr;  // null: no history line is kept
  std::string version;              // for the log's CREATED-BY
  // With a key or paddle: the characters the key decoder completed since the
  // last call ("" for none); never blocks. Null: no key.
  std::function<std::string()> keyed_text;
  // With a key: true while it is in the middle of a character. Null: never.
  std::function<bool()> key_active;
  // With a key: its keyer is to send at this speed from now on (+ and -
  // change the student's speed, the key's as well as the messages').
  std::function<void(int wpm)> key_wpm;
};

struct ContestResult {
  std::vector<LoggedQso> log;
  ContestScore score;
  std::string cabrillo_name;          // "" when it could not be written
  std::vector<std::string> unworked;  // calls that called and were never logged
};

// The run's minutes from `--concurso MINUTOS` ("" for the default); a value
// that cannot be used sets `notice` and gives the default.
int contest_minutes(const std::string& text, std::string& notice);
// The student's call from KV_CALL ("" for the home call), upper case; one
// that is no callsign sets `notice` and gives the home call.
std::string contest_call(const std::string& text, std::string& notice);

// Runs the contest on the session's console with its settings (tone, speed,
// the callers' ranges). Ends when the time runs out or on a second Escape,
// after the score screen.
ContestResult run_contest(Session& s, const ContestOptions& options);

// The run's line added to the history: the header first when there is none.
bool append_contest_line(HistoryStore& store, const ContestRecord& record, std::string& error);

}  // namespace kv
