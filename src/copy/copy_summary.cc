#include "copy/copy_summary.h"

#include <cstdio>

namespace kv {

namespace {

std::string format(const char* fmt, auto... args) {
  char buf[100];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

std::vector<std::string> summary_lines(const CopyTally& t, std::string_view items_right) {
  std::vector<std::string> out = {
      format("CARACTERES ENVIADOS   %5d", t.chars_sent),
      format("CARACTERES CORRECTOS  %5d   %3d %%", t.chars_right, t.right_per_cent()),
      format("CARACTERES DE MAS     %5d", t.chars_extra),
      format("%-21s %5d DE %d", std::string(items_right).c_str(), t.items_right, t.items),
      format("VELOCIDAD             %5d PPM", t.speed_wpm()),
      "",
  };
  const std::vector<WeakChar> weak = worst_chars(t.by_char, kSummaryWeakChars);
  if (weak.empty()) {
    out.emplace_back("NINGUN CARACTER FALLADO");
    return out;
  }
  out.emplace_back("CARACTERES MAS FALLADOS");
  for (const WeakChar& w : weak)
    out.push_back(format("   %c   %3d DE %-3d  %3d %%", w.ch, w.count.missed, w.count.sent,
                         per_cent(w.count.missed, w.count.sent)));
  return out;
}

}  // namespace kv
