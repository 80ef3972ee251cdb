/*
 * Turns the stored contest history into a table of the latest runs, followed by the best score and
 * the best rate. Parsing drops unusable lines first; the table is then limited to the last runs,
 * while the two records are sought over the whole history.
 */
#include "contest/contest_progress.h"

#include <algorithm>
#include <vector>

#include "contest/contest_log.h"
#include "platform/text_format.h"

namespace kv {

std::string contest_progress_text(std::string_view history_text) {
  const std::vector<ContestRecord> all = parse_contest_history(history_text);
  if (all.empty()) return {};
  std::string out = format_text("\nConcursos (kv37 --concurso): %zu\n", all.size());
  // The size is compared before subtracting because `size_t` would wrap below zero. With 13 runs
  // and 10 shown, `first` is 3.
  const size_t first = all.size() > kContestRunsShown ? all.size() - kContestRunsShown : 0;
  if (first > 0) out += format_text("Los \u00faltimos %zu:\n", all.size() - first);
  out += "\nFecha y hora      Min PPM Indicativo  QSO Err Mult Puntuaci\u00f3n Ritmo/h\n";
  for (size_t i = first; i < all.size(); ++i) {
    const ContestRecord& r = all[i];
    std::string when = r.when.substr(0, 16);
    // Index 10 is the T between date and time, as in 2026-12-22T12:00.
    when[10] = ' ';
    out +=
        format_text("%-16s  %3d %3d %-10s %4d %3d %4d %10d %7d\n", when.c_str(), r.minutes, r.wpm,
                    r.call.substr(0, 10).c_str(), r.qsos, r.wrong, r.multipliers, r.score, r.rate);
  }
  // `all` is not empty here, so the iterator can be dereferenced; on a tie the earlier run wins.
  const auto best = std::max_element(
      all.begin(), all.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
  const auto fastest = std::max_element(
      all.begin(), all.end(), [](const auto& a, const auto& b) { return a.rate < b.rate; });
  out += format_text("\nMejor puntuaci\u00f3n %d (%s); mejor ritmo %d QSO por hora (%s)\n",
                     best->score, best->when.substr(0, 10).c_str(), fastest->rate,
                     fastest->when.substr(0, 10).c_str());
  return out;
}

}  // namespace kv
