// What a contest run leaves: the QSOs the student logged, checked against
// what the callers really sent; the score as in the WPX contest (a point a
// QSO copied right, times the different prefixes worked right); the best
// rate; the Cabrillo log; and the run's line of the history.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace kv {

struct LoggedQso {
  LocalTime when;
  int serial_sent = 0;    // the student's own number in the exchange
  std::string call;       // as the student typed it
  std::string number;     // the caller's number as the student typed it
  std::string true_call;  // what the station worked really is; "" when none answered
  int true_number = 0;    // the number it sent
  double at_s = 0;        // seconds into the run
  bool call_right() const { return !true_call.empty() && call == true_call; }
  bool number_right() const;
  bool right() const { return call_right() && number_right(); }
};

// The WPX prefix of a call: everything up to its last digit ("EA4", "3DA0",
// "WB2"); with a portable designator the designator's ("EA8/G3ABC" gives
// "EA8", "G3ABC/7" gives "G7", "DL/K1AB" gives "DL0"); /P, /M, /QRP and the
// like are left out. A call without digits gets a 0 after two letters.
std::string wpx_prefix(std::string_view call);

struct ContestScore {
  int qsos = 0, right = 0, wrong = 0;
  int points = 0, multipliers = 0;
  int score() const { return points * multipliers; }
  int best_rate =
      0;  // QSOs an hour over the best stretch of ten minutes (the whole run when shorter)
};

ContestScore score_of(const std::vector<LoggedQso>& log, double run_s);

// QSOs an hour at their best over `window_s` (the run's length when it is
// shorter), from the QSOs' times in seconds.
int best_rate(const std::vector<double>& times_s, double run_s, double window_s = 600);

struct RunFacts {
  std::string my_call;
  LocalTime started;
  int minutes = 0;
  int wpm = 0;
  std::string version;  // the suite's
};

// "concurso-2026-12-22-1200.log"; with `number` above 1, "concurso-2026-12-22-1200-2.log".
std::string cabrillo_file_name(const LocalTime& started, int number = 1);
// The whole log, CR LF lines as the contest robots take them.
std::string cabrillo_log(const RunFacts& run, const std::vector<LoggedQso>& log);
// One QSO: line of it.
std::string cabrillo_qso_line(const RunFacts& run, const LoggedQso& q);

// The history of runs, one CSV line a run:
//   fecha,minutos,ppm,indicativo,qsos,correctos,errores,multiplicadores,puntuacion,ritmo
inline constexpr std::string_view kContestHeader =
    "fecha,minutos,ppm,indicativo,qsos,correctos,errores,multiplicadores,puntuacion,ritmo";

struct ContestRecord {
  std::string when;  // "2026-12-23T17:14:05"
  int minutes = 0, wpm = 0;
  std::string call;
  int qsos = 0, right = 0, wrong = 0, multipliers = 0, score = 0, rate = 0;
  bool operator==(const ContestRecord&) const = default;
};

ContestRecord make_contest_record(const RunFacts& run, const ContestScore& score);
std::string contest_line(const ContestRecord& r);
// Every well-formed run line in file order; the header, blank and damaged lines are skipped.
std::vector<ContestRecord> parse_contest_history(std::string_view text);

}  // namespace kv
