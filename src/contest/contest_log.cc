/*
 * Turns the QSOs of a contest run into a score, a Cabrillo log and a line of the history, and
 * reads that history back. score_of sorts right from wrong and passes the right ones on to
 * wpx_prefix for the multipliers and to best_rate for the pace. cabrillo_log works out the score
 * again from the same QSOs, while the history takes a score already made. contest_line and
 * parse_contest_history share one order of ten fields, so a change to one needs the same change in
 * the other. Nothing is kept between calls.
 */
#include "contest/contest_log.h"

#include <algorithm>
#include <set>

#include "copy/copy_history.h"
#include "platform/text_format.h"

namespace kv {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Designators that say how the station works, not where.
bool is_operating_suffix(std::string_view part) {
  return part == "P" || part == "M" || part == "MM" || part == "AM" || part == "QRP" ||
         part == "A" || part == "B";
}

// EA4XYZ gives "EA4" and RAEM, without a digit, "RA0". The result ends in a digit either way,
// which wpx_prefix relies on.
std::string prefix_of_plain(std::string_view call) {
  const size_t last = call.find_last_of("0123456789");
  if (last == std::string_view::npos) return std::string(call.substr(0, 2)) + "0";
  return std::string(call.substr(0, last + 1));
}

// Whole number of the text or -1; leading zeros as a contest exchange has them.
int number_of(std::string_view text) {
  // Six digits at most keep the sum below a million, so it cannot overflow an int.
  if (text.empty() || text.size() > 6) return -1;
  int n = 0;
  for (char c : text) {
    if (!is_digit(c)) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "2026-12-23T17:14:05", every digit a digit.
bool is_iso_time(std::string_view t) {
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd";
  if (t.size() != kForm.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (kForm[i] == 'd' ? !is_digit(t[i]) : t[i] != kForm[i]) return false;
  return true;
}

bool is_call(std::string_view c) {
  return !c.empty() && c.size() <= 12 && std::all_of(c.begin(), c.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || is_digit(ch) || ch == '/';
  });
}

std::vector<std::string_view> split_commas(std::string_view line) {
  std::vector<std::string_view> out;
  for (size_t from = 0;;) {
    // Without a further comma the length runs past the end and substr cuts it there. An empty line
    // gives one empty field, and a comma at the end gives an empty last one. The views point into
    // `line`.
    const size_t comma = line.find(',', from);
    out.push_back(line.substr(from, comma - from));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

std::string two(int n) {
  return format_text("%02d", n);
}

std::string date_of(const LocalTime& t) {
  return format_text("%04d-%02d-%02d", t.year, t.month, t.day);
}

std::string hhmm_of(const LocalTime& t) {
  // Wraps at midnight, so 86400 s reads 0000; 62045 s is minute 1034 and reads 1714.
  const int minutes = static_cast<int>(t.seconds_since_midnight / 60) % (24 * 60);
  return two(minutes / 60) + two(minutes % 60);
}

}  // namespace

bool LoggedQso::number_right() const {
  // "007" equals 7. An empty or malformed number reads as -1 and matches no number that is 0 or
  // more.
  return number_of(number) == true_number;
}

std::string wpx_prefix(std::string_view call) {
  const size_t slash = call.find('/');
  if (slash == std::string_view::npos) return prefix_of_plain(call);
  std::string_view a = call.substr(0, slash), b = call.substr(slash + 1);
  // Drops what follows a second slash: G3ABC/7/P is read as G3ABC/7 and gives G7.
  if (const size_t more = b.find('/'); more != std::string_view::npos) b = b.substr(0, more);
  if (is_operating_suffix(b) || b.empty()) return prefix_of_plain(a);
  // Has to come before the comparison of lengths, which would take the lone digit for the
  // designator and return "7".
  if (b.size() == 1 && is_digit(b[0])) {
    // G3ABC/7: the home prefix with the new call area.
    std::string p = prefix_of_plain(a);
    p.back() = b[0];
    return p;
  }
  // The shorter part is the designator: EA8/G3ABC, G3ABC/EA8.
  const std::string_view designator = a.size() <= b.size() ? a : b;
  // A designator without digits is kept whole before the 0, where prefix_of_plain would cut it to
  // two letters.
  if (designator.find_first_of("0123456789") == std::string_view::npos)
    return std::string(designator) + "0";
  return prefix_of_plain(designator);
}

ContestScore score_of(const std::vector<LoggedQso>& log, double run_s) {
  ContestScore s;
  std::set<std::string> prefixes;
  std::vector<double> times;
  for (const LoggedQso& q : log) {
    ++s.qsos;
    // A wrong QSO counts in the total but brings no point, prefix or rate. Three right QSOs with
    // EA4, EA4 and K1 make 3 points times 2 prefixes, 6.
    if (!q.right()) {
      ++s.wrong;
      continue;
    }
    ++s.right;
    prefixes.insert(wpx_prefix(q.true_call));
    times.push_back(q.at_s);
  }
  s.points = s.right;
  s.multipliers = static_cast<int>(prefixes.size());
  s.best_rate = best_rate(times, run_s);
  return s;
}

int best_rate(const std::vector<double>& times_s, double run_s, double window_s) {
  // A run of no length would make the window 0 and the division below fail.
  if (times_s.empty() || run_s <= 0) return 0;
  const double window = std::min(window_s, run_s);
  std::vector<double> t = times_s;
  std::sort(t.begin(), t.end());
  size_t best = 0;
  // Slides a window over the sorted times, starting at each QSO in turn; `last` only moves
  // forward. A QSO exactly one window after the first is left out.
  for (size_t first = 0, last = 0; first < t.size(); ++first) {
    while (last < t.size() && t[last] < t[first] + window) ++last;
    best = std::max(best, last - first);
  }
  // Scaled to an hour and rounded to the nearest: 5 QSOs in a run of 420 s are 42.86, so 43.
  return static_cast<int>(static_cast<double>(best) * 3600.0 / window + 0.5);
}

std::string cabrillo_file_name(const LocalTime& started, int number) {
  const std::string more = number > 1 ? "-" + std::to_string(number) : "";
  return "concurso-" + date_of(started) + "-" + hhmm_of(started) + more + ".log";
}

// Call and number go out as the student typed them, even when wrong. An empty number becomes 0,
// because a blank column would shift the fields for a reader that splits at spaces.
std::string cabrillo_qso_line(const RunFacts& run, const LoggedQso& q) {
  // The columns of the CQ WPX template: freq mo date time call rst exch, twice.
  std::string line =
      format_text("QSO: %5d CW %s %s %-13s %-3s %-6s %-13s %-3s %-6s", 14025,
                  date_of(q.when).c_str(), hhmm_of(q.when).c_str(), run.my_call.c_str(), "599",
                  format_text("%03d", q.serial_sent).c_str(), q.call.c_str(), "599",
                  q.number.empty() ? "0" : q.number.c_str());
  // Takes off the padding of the last column.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string cabrillo_log(const RunFacts& run, const std::vector<LoggedQso>& log) {
  const ContestScore score = score_of(log, run.minutes * 60.0);
  std::string out;
  const auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line("START-OF-LOG: 3.0");
  line("CREATED-BY: kv37 " + run.version);
  line("CONTEST: CQ-WPX-CW");
  line("CALLSIGN: " + run.my_call);
  line("OPERATORS: " + run.my_call);
  line("CATEGORY-OPERATOR: SINGLE-OP");
  line("CATEGORY-ASSISTED: NON-ASSISTED");
  line("CATEGORY-BAND: 20M");
  line("CATEGORY-MODE: CW");
  line("CATEGORY-POWER: HIGH");
  line("CATEGORY-TRANSMITTER: ONE");
  line("CLAIMED-SCORE: " + std::to_string(score.score()));
  line(format_text("SOAPBOX: kv37 --concurso, simulated run of %d minutes, %d WPM, started %s %s",
                   run.minutes, run.wpm, date_of(run.started).c_str(),
                   hhmm_of(run.started).c_str()));
  // Wrong QSOs are listed too, though the claimed score leaves them out.
  for (const LoggedQso& q : log) line(cabrillo_qso_line(run, q));
  line("END-OF-LOG:");
  return out;
}

ContestRecord make_contest_record(const RunFacts& run, const ContestScore& score) {
  // Filled by position, mostly with ints: two swapped values would still compile.
  return {iso_time(run.started), run.minutes, run.wpm,           run.my_call,   score.qsos,
          score.right,           score.wrong, score.multipliers, score.score(), score.best_rate};
}

std::string contest_line(const ContestRecord& r) {
  return format_text("%s,%d,%d,%s,%d,%d,%d,%d,%d,%d", r.when.c_str(), r.minutes, r.wpm,
                     r.call.c_str(), r.qsos, r.right, r.wrong, r.multipliers, r.score, r.rate);
}

std::vector<ContestRecord> parse_contest_history(std::string_view text) {
  std::vector<ContestRecord> out;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    // Steps over the line break; after a last line without one it passes the end and stops the
    // loop.
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = split_commas(line);
    // What a damaged file holds never reaches the terminal: times and calls
    // are read only in their own form.
    if (f.size() != 10 || !is_iso_time(f[0]) || !is_call(f[3])) continue;
    // The eight numbers, without the time and the call: f[1] and f[2] go to n[0] and n[1], f[4] to
    // f[9] go to n[2] to n[7].
    int n[8] = {};
    bool ok = true;
    for (size_t i = 1, k = 0; i < f.size(); ++i) {
      if (i == 3) continue;
      n[k] = number_of(f[i]);
      ok = ok && n[k] >= 0;
      ++k;
    }
    if (!ok || n[3] + n[4] != n[2]) continue;  // qsos = right + wrong
    out.push_back(
        {std::string(f[0]), n[0], n[1], std::string(f[3]), n[2], n[3], n[4], n[5], n[6], n[7]});
  }
  return out;
}

}  // namespace kv
