/*
 * Checks contest scoring and the texts made from it against values worked out by hand: prefixes,
 * points, rates, the Cabrillo log, the history lines and the summary drawn from them. The scoring
 * and Cabrillo cases build their QSOs through one helper, which pairs what was typed with what the
 * station really sent. The history cases go through the parser, from a line written by the code or
 * from literal text, some of it damaged on purpose.
 */
#include "contest/contest_log.h"

#include <gtest/gtest.h>

#include "contest/contest_progress.h"

namespace kv {
namespace {

// The clock time is 12:05:00 plus `at_s`, so the time of day and the second within the run move
// together. An empty `true_call` with number 0 stands for a QSO that matches no station. `at_s`
// comes before `serial`, so a test that sets the serial has to give the time too.
LoggedQso qso(std::string call, std::string number, std::string true_call, int true_number,
              double at_s = 0, int serial = 1) {
  LoggedQso q;
  q.when = {2026, 12, 22, 12 * 3600.0 + 5 * 60 + at_s};
  q.serial_sent = serial;
  q.call = std::move(call);
  q.number = std::move(number);
  q.true_call = std::move(true_call);
  q.true_number = true_number;
  q.at_s = at_s;
  return q;
}

// A call without a digit gets a 0 after its first two letters (RAEM gives RA0), and so does a bare
// country part (DL/ gives DL0). A lone digit after the slash replaces the call's own digit
// (G3ABC/7 gives G7), while /P and /QRP change nothing.
TEST(WpxPrefix, AsTheContestCountsThem) {
  const struct {
    const char* call;
    const char* prefix;
  } cases[] = {
      {"EA4XYZ", "EA4"}, {"WB2ABC", "WB2"},    {"9A3XY", "9A3"},     {"3DA0XY", "3DA0"},
      {"4X4ABC", "4X4"}, {"Q0XYZ", "Q0"},      {"EA8/G3ABC", "EA8"}, {"G3ABC/EA8", "EA8"},
      {"G3ABC/7", "G7"}, {"DL/K1AB", "DL0"},   {"K1AB/P", "K1"},     {"K1AB/QRP", "K1"},
      {"RAEM", "RA0"},   {"3B6/JA3XY", "3B6"},
  };
  for (const auto& c : cases) EXPECT_EQ(wpx_prefix(c.call), c.prefix) << c.call;
}

TEST(ContestScore, APointAQsoCopiedRightTimesThePrefixesWorkedRight) {
  const std::vector<LoggedQso> log = {
      qso("EA4XYZ", "12", "EA4XYZ", 12, 10),   // right
      qso("EA4ABC", "012", "EA4ABC", 12, 20),  // right: leading zeros as sent
      qso("K1AB", "5", "K1AB", 5, 30),         // right, a new prefix
      qso("K1AC", "7", "K1AB", 7, 40),         // call copied wrong
      qso("JA3XY", "8", "JA3XY", 9, 50),       // number copied wrong
      qso("ZZ9ZZ", "1", "", 0, 60),            // nobody sent it
  };
  // The two EA4 calls share one multiplier, so the score is 3 points times 2 prefixes. The rate
  // counts right QSOs only: 3 * 3600 / 120 = 90, where all six would give 180.
  const ContestScore s = score_of(log, 120);
  EXPECT_EQ(s.qsos, 6);
  EXPECT_EQ(s.right, 3);
  EXPECT_EQ(s.wrong, 3);
  EXPECT_EQ(s.points, 3);
  EXPECT_EQ(s.multipliers, 2);  // EA4 and K1; the wrong JA3 counts nothing
  EXPECT_EQ(s.score(), 6);
  EXPECT_EQ(s.best_rate, 90);  // 3 QSOs in a run of two minutes
}

TEST(BestRate, TheBestTenMinutesOrTheWholeShorterRun) {
  EXPECT_EQ(best_rate({}, 600), 0);
  // A run shorter than ten minutes is scaled by its own length: 4 * 3600 / 120 = 120.
  EXPECT_EQ(best_rate({30, 60, 90, 100}, 120), 120);  // 4 in 2 minutes
  // A slow start, then 12 QSOs within ten minutes of a 30-minute run.
  std::vector<double> t = {10, 400};
  // These run from 1200 s to 1695 s, a span of 495 s, so a single window holds all twelve: 12 * 6
  // = 72 an hour.
  for (int i = 0; i < 12; ++i) t.push_back(1200 + 45.0 * i);
  EXPECT_EQ(best_rate(t, 1800), 72);
  // Ten minutes are a window open at its end: a QSO just at 600 s is the next window's.
  EXPECT_EQ(best_rate({0, 600}, 1200), 6);
}

TEST(Cabrillo, QsoLinesInTheColumnsOfTheWpxTemplate) {
  RunFacts run{"Q0XYZ", {2026, 12, 22, 12 * 3600.0}, 10, 22, "1.0.0"};
  // The serial sent is padded to three digits (7 gives 007) and the time of day is cut to hours
  // and minutes. The line carries the QSO's own time, 1205, while the file name below takes the
  // run's start, 1200.
  EXPECT_EQ(cabrillo_qso_line(run, qso("EA4XYZ", "123", "EA4XYZ", 123, 0, 7)),
            "QSO: 14025 CW 2026-12-22 1205 Q0XYZ         599 007    EA4XYZ        599 123");
  EXPECT_EQ(cabrillo_file_name(run.started), "concurso-2026-12-22-1200.log");
}

TEST(Cabrillo, WholeLogWithHeaderScoreAndEveryQsoAsTyped) {
  RunFacts run{"EA4ZZ", {2026, 12, 22, 12 * 3600.0}, 10, 22, "1.0.0"};
  // K1AC was really K1AB, so only the first QSO scores and the claim is 1 point times 1 prefix.
  // The wrong one must still appear, with the call and the unpadded 7 just as typed.
  const std::string log = cabrillo_log(
      run, {qso("EA4XYZ", "12", "EA4XYZ", 12, 0, 1), qso("K1AC", "7", "K1AB", 7, 9, 2)});
  EXPECT_EQ(log.substr(0, 20), "START-OF-LOG: 3.0\r\nC");
  EXPECT_NE(log.find("\r\nCONTEST: CQ-WPX-CW\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nCALLSIGN: EA4ZZ\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nCLAIMED-SCORE: 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("EA4ZZ         599 002    K1AC          599 7"), std::string::npos);
  // The closing tag and its CRLF are 13 characters, so this also proves that nothing follows them.
  EXPECT_EQ(log.substr(log.size() - 13), "END-OF-LOG:\r\n");
  size_t qso_lines = 0;
  // Each match has to begin with the CRLF of the line before, so text inside a line is not
  // counted. The search resumes one character past the last match.
  for (size_t at = log.find("\r\nQSO: "); at != std::string::npos;
       at = log.find("\r\nQSO: ", at + 1))
    ++qso_lines;
  EXPECT_EQ(qso_lines, 2u);
}

TEST(ContestHistory, LineAndReadBack) {
  RunFacts run{"EA4ZZ", {2026, 12, 22, 12 * 3600.0 + 5}, 10, 22, "1.0.0"};
  ContestScore s;
  s.qsos = 9;
  s.right = 8;
  s.wrong = 1;
  s.points = 8;
  s.multipliers = 6;
  s.best_rate = 54;
  const ContestRecord r = make_contest_record(run, s);
  // After the start time come minutes, speed, call, QSOs, right, wrong, multipliers, score and
  // rate. The score is worked out as 8 * 6 = 48.
  EXPECT_EQ(contest_line(r), "2026-12-22T12:00:05,10,22,EA4ZZ,9,8,1,6,48,54");
  EXPECT_EQ(parse_contest_history(std::string(kContestHeader) + "\n" + contest_line(r) + "\n"),
            std::vector<ContestRecord>{r});
}

TEST(ContestHistory, DamagedLinesAreSkippedTheRestReadBack) {
  // Only the first record, which ends in CRLF, and the last one, which has no line end, are whole.
  // Each line between them breaks one or more rules, and control characters in the time or the
  // call reject the line as well.
  const std::string text =
      "fecha,minutos,ppm,indicativo,qsos,correctos,errores,multiplicadores,puntuacion,ritmo\r\n"
      "2026-12-22T12:00:05,10,22,EA4ZZ,9,8,1,6,48,54\r\n"
      "2026-12-22T12:20:05,10,22,EA4ZZ,9,8\n"            // cut short
      "2026-12-22T12:30:05,10,22,EA4ZZ,9,8,5,6,48,54\n"  // 8 + 5 is not 9
      "2026-12-22T12:40:05,10,-2,EA4ZZ,9,8,1,6,48,54\n"  // a negative speed
      "\x01\xff garbage,,,\n"
      "\n"
      "yesterday,10,22,EA4ZZ,9,8,1,6,48,54\n"
      "2026-12-22T12:\x1b[2J,10,22,EA4ZZ,9,8,1,6,48,54\n"  // no time: never to the terminal
      "2026-12-22T12:00:05,10,22,EA\x1b]0;X,9,8,1,6,48,54\n"
      "2026-12-23T09:00:00,2,18,Q0XYZ,3,3,0,3,9,90";  // no line end at the end
  const std::vector<ContestRecord> runs = parse_contest_history(text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].when, "2026-12-22T12:00:05");
  EXPECT_EQ(runs[1].score, 9);
  EXPECT_EQ(runs[1].rate, 90);
}

TEST(ContestProgress, NothingWithoutRunsTheLatestRunsAndTheBest) {
  EXPECT_EQ(contest_progress_text(""), "");
  EXPECT_EQ(contest_progress_text("garbage\n"), "");
  // The best score (48) and the best rate (90) belong to different runs, so the summary has to
  // find and date each on its own.
  const std::string text = contest_progress_text(
      "2026-12-22T12:00:05,10,22,EA4ZZ,9,8,1,6,48,54\n"
      "2026-12-23T09:00:00,2,18,Q0XYZ,3,3,0,3,9,90\n");
  EXPECT_NE(text.find("Concursos (kv37 --concurso): 2"), std::string::npos) << text;
  EXPECT_NE(text.find("2026-12-22 12:00   10  22 EA4ZZ         9   1    6         48      54"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("Mejor puntuaci\u00f3n 48 (2026-12-22); mejor ritmo 90 QSO por hora (2026-12-23)"),
      std::string::npos)
      << text;
}

}  // namespace
}  // namespace kv
