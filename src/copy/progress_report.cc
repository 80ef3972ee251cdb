/*
 * Formats the copy history as text for the terminal: a bar for each recent session, sparklines of
 * speed and accuracy, keying figures for echo sessions and the characters missed most.
 * progress_text parses the history and passes the sessions it charts to fist_text, while the
 * missed characters come from a separate window over the whole list. print_progress joins this
 * with the Koch report and any extra text; its store overload reads the history first and returns
 * 1 if that fails. Sparklines need at least one value, which the callers check beforehand.
 */
#include "copy/progress_report.h"

#include <algorithm>
#include <vector>

#include "copy/copy_history.h"
#include "copy/koch_progress.h"
#include "platform/cp437.h"
#include "platform/text_format.h"

namespace kv {

namespace {

constexpr int kBarCells = 40;  // 100 %
// Ordered by width: index n - 1 holds n eighths, and index 7 is the full cell.
const char* const kEighths[8] = {"\u258F", "\u258E", "\u258D", "\u258C",
                                 "\u258B", "\u258A", "\u2589", "\u2588"};
// Lowest to highest; sparkline picks by index.
const char* const kLevels[8] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                "\u2585", "\u2586", "\u2587", "\u2588"};

// A bar of kBarCells cells padded with blanks; resolution one eighth of a cell.
std::string bar(int per_cent) {
  // 100 % is 320 eighths, and the 50 rounds to the nearest one. 33 % gives (10560 + 50) / 100 =
  // 106: 13 full cells, one of 2 eighths and 26 blanks.
  const int eighths = (std::clamp(per_cent, 0, 100) * kBarCells * 8 + 50) / 100;
  std::string out;
  for (int i = 0; i < eighths / 8; ++i) out += kEighths[7];
  int cells = eighths / 8;
  if (eighths % 8 != 0) {
    out += kEighths[eighths % 8 - 1];
    ++cells;
  }
  // Padding follows the cells drawn, not out.size(), because each block is three bytes long.
  return out + std::string(kBarCells - cells, ' ');
}

// The values must not be empty, as both ends of the range are dereferenced. The scale is relative
// to the series: the lowest value gets the lowest level and the highest the top one.
std::string sparkline(const std::vector<int>& values) {
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  std::string out;
  // Equal values get a middle level, which also avoids a division by zero. For 15, 20 and 25 the
  // level of 20 is 5 * 7 / 10 = 3. The 1LL keeps the difference and the product from overflowing
  // int.
  for (int v : values) out += kLevels[*hi == *lo ? 3 : (1LL * v - *lo) * 7 / (1LL * *hi - *lo)];
  return out;
}

// "2026-12-23T17:14:05" as "2026-12-23 17:14".
std::string short_time(const std::string& iso) {
  std::string out = iso.substr(0, 16);
  if (out.size() > 10 && out[10] == 'T') out[10] = ' ';
  return out;
}

// The fist of the echo sessions among `shown`: a line each, and sparklines
// of the speed sent, the dash:dot ratio and the spread. "" when there are none.
std::string fist_text(const std::vector<HistoryRecord>& shown) {
  std::vector<int> speeds, ratios, spreads;
  std::string rows;
  for (const HistoryRecord& r : shown) {
    if (!r.fist) continue;
    const FistColumns& f = *r.fist;
    // kNotMeasured is a marker, not a quantity, so it prints as "-" and without a unit.
    auto number = [](int v, const char* unit) {
      return v == kNotMeasured ? std::string("-") : std::to_string(v) + unit;
    };
    auto tenths = [](int v) { return v == kNotMeasured ? std::string("-") : tenths_text(v); };
    rows += format_text("%-16s e%c %3d %6s %6s %4s %4s %4s %4s %5s\n", short_time(r.when).c_str(),
                        r.drill, f.wpm, number(f.dot_ms, " ms").c_str(),
                        number(f.dash_ms, " ms").c_str(), tenths(f.dash_dot_x10).c_str(),
                        tenths(f.element_gap_x10).c_str(), tenths(f.char_gap_x10).c_str(),
                        tenths(f.word_gap_x10).c_str(), number(f.spread(), " %").c_str());
    speeds.push_back(f.wpm);
    // Unmeasured values are left out, since the marker would stretch the scale of the sparkline.
    // These two series can therefore be shorter than the rows above them.
    if (f.dash_dot_x10 != kNotMeasured) ratios.push_back(f.dash_dot_x10);
    if (f.spread() != kNotMeasured) spreads.push_back(f.spread());
  }
  // Each echo row adds a speed, so no speeds means no rows. The ratios and spreads need their own
  // checks further down.
  if (speeds.empty()) return {};
  std::string out =
      "\nManipulaci\u00f3n (pr\u00e1ctica de eco), huecos en puntos:\n"
      "Fecha y hora      Ej PPM  Punto   Raya  R:P Elem Car. Pal. Disp.\n" +
      rows;
  const auto [slow, fast] = std::minmax_element(speeds.begin(), speeds.end());
  out += format_text("\nVelocidad manipulada (PPM)  %s  de %d a %d\n", sparkline(speeds).c_str(),
                     *slow, *fast);
  if (!ratios.empty()) {
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    out += format_text("Raya:punto                  %s  de %s a %s\n", sparkline(ratios).c_str(),
                       tenths_text(*lo).c_str(), tenths_text(*hi).c_str());
  }
  if (!spreads.empty()) {
    const auto [lo, hi] = std::minmax_element(spreads.begin(), spreads.end());
    out += format_text("Dispersi\u00f3n (%%)              %s  de %d a %d\n",
                       sparkline(spreads).c_str(), *lo, *hi);
  }
  return out;
}

}  // namespace

std::string progress_text(std::string_view history_text) {
  const std::vector<HistoryRecord> all = parse_history(history_text);
  if (all.empty())
    return "Todav\u00eda no hay historial de copia.\n"
           "Practique con KV_COPY=1 (opciones A, D y P de kv37): cada pr\u00e1ctica se anota.\n";

  const size_t first = all.size() > kChartSessions ? all.size() - kChartSessions : 0;
  // Kept apart from `all`, which the totals, the dates and the missed characters still need. It
  // has at least one record here, so the minimum and maximum below exist.
  const std::vector<HistoryRecord> shown(all.begin() + static_cast<long>(first), all.end());
  // The count and both dates describe the whole history, even when fewer sessions are charted.
  std::string out =
      format_text("Progreso de la copia: %zu %s, del %s al %s\n", all.size(),
                  all.size() == 1 ? "sesi\u00f3n" : "sesiones",
                  all.front().when.substr(0, 10).c_str(), all.back().when.substr(0, 10).c_str());
  if (first > 0) out += format_text("Las \u00faltimas %zu:\n", shown.size());
  out += "\nFecha y hora      Ej PPM Acierto\n";
  std::vector<int> speeds, rights;
  for (const HistoryRecord& r : shown) {
    out += format_text("%-16s %c%c %3d %s %3d %%\n", short_time(r.when).c_str(), r.echo ? 'e' : ' ',
                       r.drill, r.wpm, bar(r.per_cent).c_str(), r.per_cent);
    speeds.push_back(r.wpm);
    rights.push_back(r.per_cent);
  }
  const auto [slow, fast] = std::minmax_element(speeds.begin(), speeds.end());
  const auto [worst, best] = std::minmax_element(rights.begin(), rights.end());
  out +=
      format_text("\nVelocidad (PPM)  %s  de %d a %d\n", sparkline(speeds).c_str(), *slow, *fast);
  out +=
      format_text("Acierto (%%)      %s  de %d a %d\n", sparkline(rights).c_str(), *worst, *best);
  out += fist_text(shown);

  const size_t counted = std::min(all.size(), kWeakSessions);
  // Counts from `all`, so the window is kWeakSessions whatever the chart shows. Unlike the Koch
  // report, it mixes the sessions of every drill.
  const std::vector<WeakChar> weak = worst_chars(recent_counts(all, kWeakSessions), 5);
  if (weak.empty()) {
    out += "\nNing\u00fan car\u00e1cter fallado en las \u00faltimas sesiones.\n";
    return out;
  }
  out += counted == 1
             ? "\nCaracteres m\u00e1s fallados en la \u00faltima sesi\u00f3n:\n"
             : format_text("\nCaracteres m\u00e1s fallados en las \u00faltimas %zu sesiones:\n",
                           counted);
  // The per cent here is of misses, the reverse of the accuracy in the Koch table: 3 missed of 12
  // shows 25 %.
  for (const WeakChar& w : weak)
    out += format_text("  %s  %3d %%  (%d de %d)\n", cp437_to_utf8(std::string(1, w.ch)).c_str(),
                       per_cent(w.count.missed, w.count.sent), w.count.missed, w.count.sent);
  return out;
}

// The result serves as an exit status. The Koch part adds nothing without Koch sessions, and
// `more` goes out as given, so it must bring its own line ends.
int print_progress(std::ostream& out, const std::string& history_text, std::string_view more) {
  out << progress_text(history_text) << koch_progress_text(history_text) << more;
  out.flush();
  return 0;
}

int print_progress(std::ostream& out, std::ostream& err, HistoryStore& store,
                   std::string_view more) {
  std::string text, error;
  // On failure `out` stays untouched, so a history that cannot be read is not mistaken for an
  // empty one. `error` already names the file.
  if (!store.read(text, error)) {
    err << "kv37: no se puede leer el historial de copia " << error << "\n";
    err.flush();
    return 1;
  }
  return print_progress(out, text, more);
}

}  // namespace kv
