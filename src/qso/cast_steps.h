// The steps of make_cast, each drawing one kind of data for both stations,
// and the ranges they read from the settings. Apart for tests of the rules.
#pragma once

#include "core/practice_settings.h"
#include "qso/qso_run.h"

namespace kv {

struct WholeRange {
  int low = 0, high = 0;
};

// A settings number as a whole number, rounded; NaN gives 0 and huge values
// are held to +-1000000, so a damaged file cannot overflow the draws.
int whole_setting(float value);
// The tone range of the simulated stations, in order even when the file has
// the low tone above the high one.
WholeRange tone_range(const PracticeSettings& s);
// The slowest speed the configuration screen allows.
inline constexpr int kSlowestSpeed = 4;

// The speed range, in order and never below the slowest speed.
WholeRange speed_range(const PracticeSettings& s);
// A station's speed and the dot and dash lengths for it.
void set_speed(QsoStation& station, int speed_wpm);

// Steps in the order make_cast runs them.
bool draw_tones(QsoRun& q);          // false: station 2's tone is out of range
void draw_speeds(QsoRun& q);         // distinct speeds whenever the range allows
bool draw_next_callsign(QsoRun& q);  // true once all four callsigns exist
void set_special_places(QsoCast& c);
void set_groups_from_calls(QsoCast& c);
void draw_portable(QsoRun& q);
void draw_equipment(QsoRun& q);
void draw_powers(QsoRun& q);
void draw_reports(QsoRun& q);
void draw_names(QsoRun& q);
void draw_weather(QsoRun& q);
void draw_temperatures(QsoRun& q);
void draw_remarks(QsoRun& q);
void draw_greetings(QsoRun& q);
void apply_home_station(QsoCast& c);
void fill_voices(QsoRun& q);

}  // namespace kv
