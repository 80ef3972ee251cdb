#include "morse/sounder.h"

#include "morse/morse_table.h"

namespace kv {

void send_gap(Session& s, float ticks) { s.console.gap(s.settings.silent_hz, ticks); }

void send_morse_char(Session& s, std::string_view c) {
  const MorseEntry* e = s.table->find(c);
  if (e == nullptr) return;
  if (s.table->echo_first) s.screen().print(e->echo);
  for (size_t i = 0; i < e->pattern.size(); ++i) {
    const PracticeSettings& st = s.settings;
    s.console.tone(st.tone_hz, e->pattern[i] == '.' ? st.dot_ticks : st.dash_ticks);
    if (i + 1 < e->pattern.size()) send_gap(s, s.settings.dot_ticks);
  }
  if (e->extra_gap) send_gap(s, s.settings.dot_ticks);
  send_gap(s, s.settings.dot_ticks * s.settings.char_pause);
  if (!s.table->echo_first) s.screen().print(e->echo);
}

}  // namespace kv
