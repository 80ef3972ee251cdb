/*
 * Lays out a session's tally as screen lines: a fixed block of totals, a blank line, then the
 * characters missed most or one line saying that none was.
 */
#include "copy/copy_summary.h"

#include "platform/text_format.h"

namespace kv {

std::vector<std::string> summary_lines(const CopyTally& t, std::string_view items_right) {
  // The caller's label is padded to 21 columns to line its figure up with the fixed labels; a
  // longer one would push it right.
  std::vector<std::string> out = {
      format_text("CARACTERES ENVIADOS   %5d", t.chars_sent),
      format_text("CARACTERES CORRECTOS  %5d   %3d %%", t.chars_right, t.right_per_cent()),
      format_text("CARACTERES DE MAS     %5d", t.chars_extra),
      format_text("%-21s %5d DE %d", std::string(items_right).c_str(), t.items_right, t.items),
      format_text("VELOCIDAD             %5d PPM", t.speed_wpm()),
      "",
  };
  // worst_chars leaves out characters without misses, so an empty list means none was missed.
  const std::vector<WeakChar> weak = worst_chars(t.by_char, kSummaryWeakChars);
  if (weak.empty()) {
    out.emplace_back("NINGUN CARACTER FALLADO");
    return out;
  }
  out.emplace_back("CARACTERES MAS FALLADOS");
  for (const WeakChar& w : weak)
    out.push_back(format_text("   %c   %3d DE %-3d  %3d %%", w.ch, w.count.missed, w.count.sent,
                              per_cent(w.count.missed, w.count.sent)));
  return out;
}

}  // namespace kv
