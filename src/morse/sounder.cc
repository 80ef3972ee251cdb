#include "morse/sounder.h"

#include <vector>

#include "morse/morse_table.h"

namespace kv {

void send_gap(Session& s, float ticks) {
  s.console.gap(s.settings.silent_hz, ticks);
}

namespace {

// The slowest the configuration screen sets: 4 WPM and a character pause of
// 99. Only a damaged file holds more, and a character of minutes would keep
// Escape waiting as long: such values are sounded at these limits instead.
constexpr float kLongestDotTicks = kSpeedConstant / 4.0f;
constexpr float kLongestDashTicks = 3.0f * kLongestDotTicks;
constexpr float kLongestCharPause = 99.0f;

float element_ticks(float ticks, float longest) {
  return ticks > longest ? longest : ticks;
}

// The sound stops at once and the rest of the character is not requested;
// the Escape stays for the caller.
bool cut_by_escape(Session& s) {
  if (!s.escape_cuts_sound || !s.console.escape_pending()) return false;
  s.console.cut_sound();
  return true;
}

void sound_entry(Session& s, const MorseEntry* e) {
  const PracticeSettings& st = s.settings;
  const float dot = element_ticks(st.dot_ticks, kLongestDotTicks);
  const float dash = element_ticks(st.dash_ticks, kLongestDashTicks);
  std::vector<Console::Element> run;
  for (size_t i = 0; i < e->pattern.size(); ++i) {
    run.push_back({st.tone_hz, e->pattern[i] == '.' ? dot : dash, false});
    if (i + 1 < e->pattern.size()) run.push_back({st.silent_hz, dot, true});
  }
  if (e->extra_gap) run.push_back({st.silent_hz, dot, true});
  run.push_back({st.silent_hz, dot * element_ticks(st.char_pause, kLongestCharPause), true});
  if (!s.escape_cuts_sound) {
    // Nothing looks between the elements: the output may take the whole
    // character at once, and wake the program only at its end.
    s.console.sound_run(run);
    return;
  }
  for (size_t i = 0; i < run.size(); ++i) {
    // The character's pause follows its extra gap unlooked at.
    const bool after_extra_gap = e->extra_gap && i + 1 == run.size();
    if (!after_extra_gap && cut_by_escape(s)) return;
    if (run[i].silent) {
      s.console.gap(run[i].hz, run[i].ticks);
    } else {
      s.console.tone(run[i].hz, run[i].ticks);
    }
  }
}

// The speed the tones go at, as a rig's keyer takes it: whole words a minute.
int keyed_wpm(const PracticeSettings& st) {
  const float wpm = text_speed(st.dot_ticks);
  if (!(wpm >= 1.0f)) return 1;
  return wpm > 99.0f ? 99 : static_cast<int>(wpm + 0.5f);
}

}  // namespace

void sound_morse_char(Session& s, std::string_view c) {
  const MorseEntry* e = s.table->find(c);
  if (e != nullptr) sound_entry(s, e);
}

void tell_speed(Session& s) {
  if (SentText* t = s.console.platform().sent_text) t->speed(keyed_wpm(s.settings));
}

void send_morse_char(Session& s, std::string_view c) {
  const MorseEntry* e = s.table->find(c);
  // A rig's keyer sends the text itself, word gaps included.
  if (SentText* t = s.console.platform().sent_text; t && (e != nullptr || c == " "))
    t->character(c, keyed_wpm(s.settings));
  if (e == nullptr) return;
  if (s.table->echo_first) s.screen().print(e->echo);
  sound_entry(s, e);
  if (!s.table->echo_first) s.screen().print(e->echo);
}

}  // namespace kv
