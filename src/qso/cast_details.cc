// Equipment, powers, reports, names, weather, remarks and greetings of the
// cast, and the home station's fixed data.
#include <array>
#include <string>
#include <utility>

#include "qso/cast_steps.h"
#include "vocabulary/vocabulary.h"

namespace kv {

namespace {

// The leading space lets a sentence be built by plain joining, as in " DE" + call, without
// separators.
std::string word(int row) {
  return " " + std::string(word_entry(row));
}

// Rows of the word table that hold the names a station's groups call for;
// the last group that applies in this order wins.
WholeRange name_rows(const LanguageGroups& g) {
  // These bounds stand for a station with none of the group flags below set.
  WholeRange r{266, 373};
  if (g.japanese) r = {62, 102};
  if (g.asian_dx) r = {103, 119};
  if (g.italian) r = {120, 141};
  if (g.latin) r = {141, 230};
  if (g.russian) r = {230, 253};
  if (g.french) r = {254, 268};
  if (g.middle_east) r = {374, 390};
  if (g.german) r = {391, 405};
  if (g.european) r = {404, 450};
  return r;
}

// Raises a drawn readability of 3 or 4 to suit the strength. Strength 3 or 4 changes nothing; 5 or
// 6 lifts a 3 to 5 but leaves a 4, so 4 with 6 stays; from 7 upwards both become 5.
void adjust_readability(QsoStation& s) {
  if (s.strength >= 5 && s.readability == 3) s.readability = 5;
  if (s.strength >= 7 && s.readability <= 4) s.readability = 5;
  if (s.strength >= 8 && s.readability < 5) s.readability = 5;
}

// A safety net only: two unequal powers must get unequal strengths.
constexpr int kReportRetries = 1000;

}  // namespace

// The amplifier is drawn whatever the power, as the forms decide later, from the power, whether to
// mention it.
void draw_equipment(QsoRun& q) {
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2}) {
    q.reseed();
    s->amplifier = word(q.uniform(1, 8));
    q.reseed();
    s->antenna = word(q.uniform(9, 25));
    q.reseed();
    s->rig = word(q.uniform(26, 51));
  }
}

void draw_powers(QsoRun& q) {
  q.reseed();
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2}) {
    // Gives 50 to 140 W in steps of 10, or 300 to 950 W in steps of 50. The gap matters: the forms
    // speak of an amplifier above 150 W.
    s->power_w = q.uniform(0, 1) == 0 ? 50 + 10 * q.uniform(0, 9) : 300 + 50 * q.uniform(0, 13);
    // Replaced after the draw, so a home station uses up as many random numbers as any other.
    if (is_home(*s)) s->power_w = home::kPowerW;
  }
}

// Needs the powers drawn first. A station's report is the one it gives, so its strength describes
// the partner's signal.
void draw_reports(QsoRun& q) {
  QsoStation& a = q.state.cast.station1;
  QsoStation& b = q.state.cast.station2;
  q.reseed();
  for (int attempt = 0;; ++attempt) {
    a.readability = q.uniform(3, 4);
    b.readability = q.uniform(3, 4);
    a.strength = q.uniform(3, 9);
    b.strength = q.uniform(3, 9);
    adjust_readability(a);
    adjust_readability(b);
    // The station that runs more power receives the stronger report.
    if ((b.power_w > a.power_w && b.strength > a.strength) ||
        (a.power_w > b.power_w && a.strength > b.strength)) {
      // Both digits move together, so readability still fits its strength. With a at 100 W drawing
      // 5 and b at 500 W drawing 8, a ends up giving 8 and b 5.
      std::swap(a.strength, b.strength);
      std::swap(a.readability, b.readability);
    }
    // Draws again when the powers differ but the strengths tie.
    if (a.power_w == b.power_w || a.strength != b.strength) break;
    if (attempt >= kReportRetries) {
      // The weaker station gives the stronger report.
      QsoStation& gives_higher = b.power_w > a.power_w ? a : b;
      QsoStation& gives_lower = b.power_w > a.power_w ? b : a;
      // Both strengths are equal here. A tie at 3 is raised on one side to 4, any other tie is
      // lowered on one side, so strengths stay within 3 to 9.
      if (gives_lower.strength > 3) {
        --gives_lower.strength;
      } else {
        ++gives_higher.strength;
      }
      break;
    }
  }
  if (a.power_w == b.power_w) b.strength = a.strength;
  // Readability 5 and strength 8 give " 589"; the last digit is fixed.
  for (QsoStation* s : {&a, &b})
    s->report = " " + std::to_string(s->readability) + std::to_string(s->strength) + "9";
}

void draw_names(QsoRun& q) {
  q.reseed();
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2}) {
    const WholeRange r = name_rows(s->groups);
    const int row = q.uniform(r.low, r.high);
    // These rows lie in the latin range alone. The mark belongs to the cast, so one such name adds
    // " 88" after the " 73" of both stations.
    if (row >= 142 && row <= 168) q.state.cast.yl_mark = " 88";
    s->name = word(row);
  }
}

void draw_weather(QsoRun& q) {
  q.reseed();
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2})
    s->weather = word(q.uniform(52, 61));
}

void draw_temperatures(QsoRun& q) {
  for (QsoStation* s : {&q.state.cast.station1, &q.state.cast.station2}) {
    q.reseed();
    // as_printed brings its own space, so the text has two, as in "  23"; the forms strip them
    // with temperature_digits.
    s->temperature = " " + as_printed(q.uniform(0, 34));
  }
}

// Reads the final readability, so it must follow draw_reports. Below 5 a station complains of
// interference or fading.
void draw_remarks(QsoRun& q) {
  static const std::array<const char*, 4> kPoor1 = {" QRN", " QRM", " QRN/QRM", " QRN/QSB"};
  static const std::array<const char*, 4> kPoor2 = {" QRN", " QRM", " QRN/QRM", " QRM/QSB"};
  static const std::array<const char*, 6> kGood = {" VY FB", " FB ES QSB", " FB SIG",
                                                   " QSB",   " SLOW QSB",  " FB"};
  q.reseed();
  QsoCast& c = q.state.cast;
  for (QsoStation* s : {&c.station1, &c.station2}) {
    const auto& poor = s == &c.station1 ? kPoor1 : kPoor2;
    s->remark = s->readability < 5 ? poor[q.uniform(1, 4) - 1] : kGood[q.uniform(1, 6) - 1];
  }
}

void draw_greetings(QsoRun& q) {
  static const std::array<std::pair<const char*, const char*>, 6> kPairs = {{
      {" GM/GA", " GA/GM"},
      {" GM/GE", " GE/GM"},
      {" GA/GM", " GM/GA"},
      {" GA/GE", " GE/GA"},
      {" GE/GM", " GM/GE"},
      {" GE/GA", " GA/GE"},
  }};
  static const std::array<const char*, 3> kSingle = {" GM", " GA", " GE"};
  QsoCast& c = q.state.cast;
  // 1 to 3 give station 1 a single greeting and cost a second draw for station 2; 4 to 9 pick a
  // mirrored pair. For example, 5 gives index 1: " GM/GE" and " GE/GM".
  const int g = q.uniform(1, 9);
  if (g <= 3) {
    c.station1.greeting = kSingle[g - 1];
    c.station2.greeting = kSingle[q.uniform(1, 3) - 1];
  } else {
    c.station1.greeting = kPairs[g - 4].first;
    c.station2.greeting = kPairs[g - 4].second;
  }
}

// Must run after the draws it overwrites. Power is not set here because draw_reports needs it
// earlier.
void apply_home_station(QsoCast& c) {
  for (QsoStation* s : {&c.station1, &c.station2}) {
    if (!is_home(*s)) continue;
    s->name = home::kName;
    s->rig = home::kRig;
    s->antenna = home::kAntenna;
    s->qth = home::kQth;
    s->box = home::kBox;
    s->zip = home::kZip;
    s->amplifier = home::kAmplifier;
  }
}

}  // namespace kv
