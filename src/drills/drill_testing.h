// Test support for the listening drills: a session on the fake platform with
// plain settings, the characters heard (decoded back from the recorded
// tones) and the characters shown, so tests can hold the two side by side.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "morse/morse_table.h"
#include "platform/console.h"
#include "shell/session.h"
#include "testing/fake_platform.h"

namespace kv::testing {

struct DrillFixture {
  DrillFixture() : s(p.console, practice_table()) {
    PracticeSettings& st = s.settings;
    st.tone_hz = 800;
    st.silent_hz = 20000;
    st.char_pause = 3;
    st.word_pause = 5;
    dot_for_speed(st, 20);
    st.series_group = "1";
    st.page_pause = 5;
    st.pileup_low_hz = 500;
    st.pileup_high_hz = 600;
    st.pileup_min_speed = 10;
    st.pileup_max_speed = 30;
  }
  // Runs `drill` with Escape pressed at virtual time `at`.
  void run_until_escape(const std::function<void(Session&)>& drill, int64_t at) {
    p.keyboard.press_at(at, std::string(1, kEscape));
    drill(s);
  }
  FakePlatform p;
  Session s;
};

// The characters the recorded tones spell, in order, at a fixed dot length
// (tones longer than two dots are dashes; a gap of char_pause dots ends a
// character). Blanks are not heard and do not appear.
inline std::string heard_chars(const std::vector<RecordedTone>& tones, float dot_ticks,
                               float char_pause) {
  std::map<std::string, std::string> by_pattern;
  for (const MorseEntry& e : practice_table().entries) by_pattern[e.pattern] = e.echo;
  std::string out, pattern;
  for (const RecordedTone& t : tones) {
    if (!t.request.silent) {
      pattern += t.request.ticks > 2 * dot_ticks ? '-' : '.';
    } else if (!pattern.empty() && t.request.ticks == dot_ticks * char_pause) {
      auto it = by_pattern.find(pattern);
      out += it == by_pattern.end() ? "?" : it->second;
      pattern.clear();
    }
  }
  return out;
}

// Every non-blank character of screen rows first..last, in reading order.
inline std::string shown_chars(FakePlatform& p, int first = 1, int last = 29) {
  std::string out;
  for (int r = first; r <= last; ++r)
    for (char c : p.row(r))
      if (c != ' ') out += c;
  return out;
}

// Watches every tone as it starts: the characters on the page must be those
// whose sound has ended, no more and no fewer (the echo of a character
// appears as its last element ends). Records the first mismatch.
struct EchoWatch {
  EchoWatch(FakePlatform& fp, float dot, float pause) : p(fp), dot_ticks(dot), char_pause(pause) {
    p.tone.on_sound = [this](const RecordedTone& t) {
      if (t.request.silent || !mismatch.empty()) return;
      // The tone just started belongs to a character not yet complete.
      std::vector<RecordedTone> before(p.tone.tones.begin(), p.tone.tones.end() - 1);
      std::string heard = heard_chars(before, dot_ticks, char_pause);
      std::string shown = shown_chars(p);
      if (heard != shown) mismatch = "heard '" + heard + "' but shown '" + shown + "'";
    };
  }
  FakePlatform& p;
  float dot_ticks, char_pause;
  std::string mismatch;
};

}  // namespace kv::testing
