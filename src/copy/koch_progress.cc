/*
 * Builds the Koch part of the progress report from the raw history text. The records are parsed
 * and filtered once, and the current lesson found from them selects the characters shown. The
 * chart covers the last kChartSessions sessions, while the accuracy table and the closing list
 * share counts from the last kWeakSessions. Widths are counted in screen columns, since the block,
 * the dash and Ñ take several bytes in UTF-8.
 */
#include "copy/koch_progress.h"

#include <algorithm>
#include <vector>

#include "copy/copy_history.h"
#include "copy/koch_course.h"
#include "copy/progress_report.h"
#include "platform/cp437.h"
#include "platform/text_format.h"

namespace kv {

namespace {

// A full row takes 9 + 6 * 10 = 69 columns.
constexpr size_t kCharsPerRow = 7;
constexpr size_t kHoldingBack = 5;
const char* const kCell = "\u2588";

std::string utf8(char c) {
  return cp437_to_utf8(std::string(1, c));
}

// One cell a lesson, padded to the last lesson.
std::string lesson_bar(int lesson) {
  // A lesson of 77 in the file draws 41 cells; without the clamp the padding below would go
  // negative and become a huge size_t.
  const int cells = std::clamp(lesson, 0, kKochLastLesson);
  std::string out;
  for (int i = 0; i < cells; ++i) out += kCell;
  return out + std::string(static_cast<size_t>(kKochLastLesson - cells), ' ');
}

// "2026-12-23T17:14:05" as "2026-12-23 17:14".
std::string short_time(const std::string& iso) {
  // substr from 0 accepts a shorter string, and the size test guards the index.
  std::string out = iso.substr(0, 16);
  if (out.size() > 10 && out[10] == 'T') out[10] = ' ';
  return out;
}

}  // namespace

std::string koch_progress_text(std::string_view history_text) {
  const std::vector<HistoryRecord> all = koch_records(parse_history(history_text));
  if (all.empty()) return {};
  const int lesson = koch_current_lesson(all);
  const std::string_view chars = koch_chars(lesson);

  std::string out =
      format_text("\nCurso Koch: %zu %s; la pr\u00f3xima empieza en la lecci\u00f3n %d\n",
                  all.size(), all.size() == 1 ? "sesi\u00f3n" : "sesiones", lesson);
  const size_t first = all.size() > kChartSessions ? all.size() - kChartSessions : 0;
  if (first > 0) out += format_text("Las \u00faltimas %zu:\n", all.size() - first);
  // The title's 17 columns and 41 - 14 = 27 blanks make 44, the width of the lesson number, a
  // space and the bar in the rows.
  out += "\nFecha y hora      Lecci\u00f3n alcanzada" + std::string(kKochLastLesson - 14, ' ') +
         "Acierto  Enviados\n";
  for (size_t i = first; i < all.size(); ++i) {
    const HistoryRecord& r = all[i];
    out += format_text("%-16s  %2d %s %3d %%  %5d\n", short_time(r.when).c_str(),
                       std::min(r.lesson, kKochLastLesson), lesson_bar(r.lesson).c_str(),
                       r.per_cent, r.sent);
  }

  const size_t counted = std::min(all.size(), kWeakSessions);
  std::map<char, CharCount> counts = recent_counts(all, kWeakSessions);
  // The lesson may have just moved on or back, so the counts can hold characters it lacks; they
  // must go before both the table and the list.
  std::erase_if(counts, [&](const auto& e) { return chars.find(e.first) == chars.npos; });
  out += counted == 1 ? format_text(
                            "\nAcierto por car\u00e1cter de la lecci\u00f3n %d en la \u00faltima "
                            "sesi\u00f3n:\n",
                            lesson)
                      : format_text(
                            "\nAcierto por car\u00e1cter de la lecci\u00f3n %d en las \u00faltimas "
                            "%zu sesiones:\n",
                            lesson, counted);
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto it = counts.find(chars[i]);
    // Both forms are five columns wide, which keeps the table aligned. A character with nothing
    // sent gets the dash, so per_cent is not asked to divide by zero.
    const std::string rate =
        it == counts.end() || it->second.sent == 0
            ? std::string("  \u2014  ")
            : format_text("%3d %%", per_cent(it->second.sent - it->second.missed, it->second.sent));
    out += (i % kCharsPerRow == 0 ? "  " : "   ") + utf8(chars[i]) + " " + rate;
    // One test covers a full row and the last character, so 14 characters end with one line end,
    // not two.
    if (i % kCharsPerRow == kCharsPerRow - 1 || i + 1 == chars.size()) out += '\n';
  }

  std::vector<WeakChar> behind;
  // Ranked without a limit and then filtered on the rounded per cent, the same figure the table
  // shows: 18 missed of 80 is 78 % and listed, 12 of 120 is 90 % and not.
  for (const WeakChar& w : worst_chars(counts, counts.size()))
    if (per_cent(w.count.sent - w.count.missed, w.count.sent) < kKochPassPerCent)
      behind.push_back(w);
  if (behind.empty()) {
    out += format_text("\nNing\u00fan car\u00e1cter por debajo del %d %%.\n", kKochPassPerCent);
    return out;
  }
  // Cut after the filter; the worst come first, so the mildest are dropped.
  if (behind.size() > kHoldingBack) behind.resize(kHoldingBack);
  out += format_text("\nLe frenan (menos del %d %%):", kKochPassPerCent);
  for (size_t i = 0; i < behind.size(); ++i)
    out += (i == 0 ? " " : ", ") + utf8(behind[i].ch) +
           format_text(" %d %%", per_cent(behind[i].count.sent - behind[i].count.missed,
                                          behind[i].count.sent));
  out += '\n';
  return out;
}

}  // namespace kv
