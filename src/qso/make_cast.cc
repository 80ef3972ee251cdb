/*
 * Builds the cast in repeated passes over the shared simulator state, each pass ending in a
 * restart or a finished cast. Tones and speeds are drawn anew in each pass, while callsigns
 * accumulate until both stations and both managers have one. Only then are the remaining details
 * drawn, home station data laid over them, and voice values still at zero filled from the saved
 * ones.
 */
#include "qso/make_cast.h"

#include <algorithm>
#include <cmath>

#include "qso/cast_steps.h"

namespace kv {

namespace {

// Bounds on retries that chance alone should end: a damaged settings file
// (a tone range narrower than the offsets, one speed only) must not keep the
// simulator drawing for ever.
constexpr int kToneRetries = 200;
constexpr int kSpeedRetries = 200;

bool all_calls_drawn(const QsoCast& c) {
  return !c.station1.call.empty() && !c.station2.call.empty() && !c.manager1.empty() &&
         !c.manager2.empty();
}

}  // namespace

// NaN becomes 0, and the clamp comes before the cast because converting a float outside the int
// range is undefined.
int whole_setting(float value) {
  if (std::isnan(value)) return 0;
  const float held = std::clamp(value, -1000000.0f, 1000000.0f);
  return static_cast<int>(std::nearbyint(held));
}

WholeRange tone_range(const PracticeSettings& s) {
  const int a = whole_setting(s.pileup_low_hz), b = whole_setting(s.pileup_high_hz);
  return {std::min(a, b), std::max(a, b)};
}

// Raising both ends to kSlowestSpeed keeps a zero setting from reaching the division in set_speed.
WholeRange speed_range(const PracticeSettings& s) {
  const int a = std::max(kSlowestSpeed, whole_setting(s.pileup_min_speed));
  const int b = std::max(kSlowestSpeed, whole_setting(s.pileup_max_speed));
  return {std::min(a, b), std::max(a, b)};
}

void set_speed(QsoStation& station, int speed_wpm) {
  station.speed_wpm = speed_wpm;
  station.dot_ticks = kSpeedConstant / static_cast<float>(speed_wpm);
  station.dash_ticks = station.dot_ticks * 3.0f;
}

// Returns false when station 2 falls outside the range: with 500 to 900, a first tone of 850 plus
// an offset of 60 gives 910 and needs a retry.
bool draw_tones(QsoRun& q) {
  if (q.session.settings.vary_tone != 1) return true;
  const WholeRange r = tone_range(q.session.settings);
  QsoCast& c = q.state.cast;
  if (!q.state.dx_on_air) c.station1.tone_hz = static_cast<float>(q.uniform(r.low, r.high));
  int tone2 = 0;
  // qso_kind still holds the previous cycle's kind here; after a pile-up (5) the second tone is
  // independent of the first.
  if (q.state.qso_kind == 5) {
    tone2 = q.uniform(r.low, r.high);
  } else {
    const int tone1 = whole_setting(c.station1.tone_hz);
    tone2 = q.uniform(0, 1) == 0 ? tone1 - q.uniform(0, 99) : tone1 + q.uniform(0, 99);
  }
  c.station2.tone_hz = static_cast<float>(tone2);
  return tone2 >= r.low && tone2 <= r.high;
}

void draw_speeds(QsoRun& q) {
  if (q.session.settings.vary_speed != 1) return;
  const WholeRange r = speed_range(q.session.settings);
  QsoStation& s1 = q.state.cast.station1;
  QsoStation& s2 = q.state.cast.station2;
  for (int attempt = 0;; ++attempt) {
    check_escape(q);
    if (!q.state.dx_on_air) set_speed(s1, q.uniform(r.low, r.high));
    q.reseed();
    set_speed(s2, q.uniform(r.low, r.high));
    if (s1.dot_ticks != s2.dot_ticks) return;
    if (r.low == r.high) return;  // one speed only: both stations send it
    if (attempt >= kSpeedRetries) {
      // Takes a neighbouring speed that stays in range: with 20 to 21, a station 1 at 21 puts
      // station 2 at 20.
      set_speed(s2, s1.speed_wpm < r.high ? s1.speed_wpm + 1 : s1.speed_wpm - 1);
      return;
    }
  }
}

void fill_voices(QsoRun& q) {
  const SimulatorState& st = q.state;
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2}) {
    if (s->dot_ticks == 0) s->dot_ticks = st.saved_dot;
    if (s->dash_ticks == 0) s->dash_ticks = st.saved_dash;
    if (s->tone_hz == 0) s->tone_hz = st.saved_tone;
  }
}

CastStep make_cast(QsoRun& q) {
  SimulatorState& st = q.state;
  QsoCast& c = st.cast;
  if (draw_tones(q)) {
    st.tone_retries = 0;
  } else if (++st.tone_retries < kToneRetries) {
    return CastStep::restart;
  } else {
    const WholeRange r = tone_range(q.session.settings);
    c.station2.tone_hz =
        std::clamp(c.station2.tone_hz, static_cast<float>(r.low), static_cast<float>(r.high));
    st.tone_retries = 0;
  }
  draw_speeds(q);
  if (!all_calls_drawn(c) && !draw_next_callsign(q)) return CastStep::restart;
  if (c.station2.call == c.station1.call) {
    begin_page(q);
    return CastStep::restart;
  }
  set_special_places(c);
  // Groups come from the start of the call, so they must be set before draw_portable puts a stem
  // in front of it.
  set_groups_from_calls(c);
  draw_portable(q);
  if (c.manager1 == c.manager2) {
    begin_page(q);
    return CastStep::restart;
  }
  draw_equipment(q);
  draw_powers(q);
  draw_reports(q);
  draw_names(q);
  draw_weather(q);
  draw_temperatures(q);
  draw_remarks(q);
  draw_greetings(q);
  apply_home_station(c);
  fill_voices(q);
  return CastStep::done;
}

}  // namespace kv
