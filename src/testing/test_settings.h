// The settings tests start from: an 800 Hz tone at 20 WPM with the usual
// pauses, gaps sounded at an inaudible 20 kHz, letters only, pile-ups between
// 10 and 25 WPM, five seconds between pages. A test sets on top only what it
// is about.
#pragma once

#include "core/practice_settings.h"

namespace kv::testing {

inline PracticeSettings test_settings() {
  PracticeSettings s;
  s.tone_hz = 800;
  s.char_pause = 3;
  s.word_pause = 5;
  dot_for_speed(s, 20);
  s.silent_hz = 20000;
  s.series_group = "1";
  s.pileup_min_speed = 10;
  s.pileup_max_speed = 25;
  s.page_pause = 5;
  return s;
}

}  // namespace kv::testing
