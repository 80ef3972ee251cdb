#include "drills/callsign_drill.h"

#include <cmath>
#include <string_view>

#include "core/status_line.h"
#include "drills/drill_keys.h"
#include "drills/slot_page.h"
#include "morse/sounder.h"
#include "vocabulary/callsign.h"

namespace kv {

namespace {

constexpr int kSlots = 7;
constexpr int kSlotWidth = 11;
constexpr float kLowestSpeed = 4, kHighestSpeed = 99;

// uniform(a..b) on the settings' own bounds, which may carry fractions.
float uniform_between(RandomGenerator& rng, float a, float b) {
  if (!(b >= a)) return a;  // a reversed or damaged range gives its start
  const double r = rng.next();
  return static_cast<float>(a + std::floor(r * (static_cast<double>(b) - a + 1)));
}

void start_page(Session& s) {
  s.screen().set_colour(colour::green);
  show_status_line(s, StatusRow::row30);
  s.screen().locate(1, 1);
}

}  // namespace

void draw_callsign_voice(Session& s) {
  PracticeSettings& st = s.settings;
  if (st.vary_tone == 1) st.tone_hz = uniform_between(s.rng, st.pileup_low_hz, st.pileup_high_hz);
  if (st.vary_speed == 1) {
    s.seed_random();
    float speed = uniform_between(s.rng, st.pileup_min_speed, st.pileup_max_speed);
    // Only a damaged settings file gets here with speeds outside 4..99; a
    // speed of 0 would make every element last minutes and Escape wait for it.
    if (!(speed >= kLowestSpeed)) speed = kLowestSpeed;
    if (speed > kHighestSpeed) speed = kHighestSpeed;
    dot_for_speed(st, speed);
  }
}

void run_callsign_drill(Session& s) {
  Screen& sc = s.screen();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.clear();
  sc.set_colour(colour::green);
  VoiceGuard keep(s.settings);
  IdlePacer pacer(s);
  SlotPage page(kSlots, kSlotWidth);
  for (;;) {
    draw_callsign_voice(s);
    const std::string call = make_callsign(s);
    show_status_line(s, StatusRow::row30);
    sc.locate(page.row(), page.column());
    for (char c : call) {
      pacer.pace();
      if (escape_pressed(s)) return;
      send_morse_char(s, std::string_view(&c, 1));
    }
    send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    if (page.advance(s)) start_page(s);
  }
}

}  // namespace kv
