// Test support for the listening drills: a session on the fake platform with
// plain settings, the characters heard (decoded back from the recorded
// tones) and the characters shown, so tests can hold the two side by side.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv::testing {

struct DrillFixture {
  DrillFixture() : s(p.console, practice_table()) {
    PracticeSettings& st = s.settings;
    st = test_settings();
    st.pileup_low_hz = 500;
    st.pileup_high_hz = 600;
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

// Every non-blank character of screen rows first..last, in reading order.
inline std::string shown_chars(FakePlatform& p, int first = 1, int last = 29);

// Listens to a drill as it plays, through the tone output's hook: decodes
// the tones back into text at the dot length in force when each tone starts,
// and checks at every tone that the page shows what has been heard so far
// (the echo of a character appears as its last element ends).
//
// In `heard`, a gap of dot x word_pause that follows a character gap is " "
// and a gap of dash x word_pause is "|". A character gap is dot x char_pause,
// so tests keep char_pause apart from 1.
struct Listener {
  explicit Listener(DrillFixture& fixture) : f(fixture) {
    f.p.tone.on_sound = [this](const RecordedTone& t) { hear(t); };
  }

  void hear(const RecordedTone& t) {
    const PracticeSettings& st = f.s.settings;
    if (!t.request.silent) {
      if (mismatch.empty()) check_page();
      if (starts.empty() || separator) {
        starts.push_back(Start{f.p.row(30), st.tone_hz, st.dot_ticks});
        separator = false;
      }
      if (pattern.empty()) char_starts.push_back(t.start);
      pattern += t.request.ticks > 2 * st.dot_ticks ? '-' : '.';
      silent_run = 0;
      return;
    }
    ++silent_run;
    if (silent_run == 1 && !pattern.empty() && t.request.ticks == st.dot_ticks * st.char_pause) {
      heard += decode(pattern);
      pattern.clear();
    } else if (silent_run >= 2 && t.request.ticks == st.dash_ticks * st.word_pause) {
      heard += '|';
      separator = true;
    } else if (silent_run >= 2 && t.request.ticks == st.dot_ticks * st.word_pause) {
      heard += ' ';
      separator = true;
    }
  }

  // The page must show the last characters heard, in order, as many as it holds.
  void check_page() {
    std::string letters;
    for (char c : heard)
      if (c != ' ' && c != '|') letters += c;
    const std::string shown = shown_chars(f.p);
    if (shown.size() > letters.size() ||
        letters.compare(letters.size() - shown.size(), shown.size(), shown) != 0)
      mismatch = "heard '" + letters + "' but shown '" + shown + "'";
  }

  static std::string decode(const std::string& pattern) {
    for (const MorseEntry& e : practice_table().entries)
      if (e.pattern == pattern) return e.echo;
    return "?";
  }

  // Pieces of `heard` between separators, empty ones dropped.
  std::vector<std::string> units(char separator_char) const {
    std::vector<std::string> out(1);
    for (char c : heard) {
      if (c == separator_char) {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    std::erase(out, std::string());
    return out;
  }

  struct Start {
    std::string status;  // row 30 as the first tone starts
    float tone_hz, dot_ticks;
  };

  DrillFixture& f;
  std::string heard, pattern;
  std::string mismatch;              // the first time the page disagreed with the ear
  std::vector<Start> starts;         // one for each stretch of sound after a word gap
  std::vector<int64_t> char_starts;  // when each character's first tone started
  int silent_run = 0;
  bool separator = false;
};

// Every non-blank character of screen rows first..last, in reading order.
inline std::string shown_chars(FakePlatform& p, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r)
    for (char c : p.row(r))
      if (c != ' ') out += c;
  return out;
}

}  // namespace kv::testing
