// Callsigns, places, language groups and portable operation of the cast.
#include <initializer_list>
#include <string>

#include "qso/cast_steps.h"
#include "vocabulary/callsign.h"
#include "vocabulary/vocabulary.h"

namespace kv {

namespace {

bool starts_with_any(const std::string& text, std::initializer_list<const char*> starts) {
  for (const char* s : starts)
    if (text.starts_with(s)) return true;
  return false;
}

// Groups that the row of the prefix table decides.
void set_groups_from_row(QsoCast& c, QsoStation& station, int row, const std::string& prefix) {
  // Flags are only switched on here, and one station can collect several; set_groups_from_call()
  // later works on the same set.
  LanguageGroups& g = station.groups;
  if (row <= 35 && starts_with_any(prefix, {"9", "3X", "3W"})) g.asian_dx = true;
  if (row <= 147 && prefix.starts_with("X")) g.asian_dx = true;
  // Noted twice: for this station and for the contact as a whole.
  if (row >= 234 && starts_with_any(prefix, {"J", "7"})) {
    g.japanese = true;
    c.japanese_contact = true;
  }
  if ((row >= 67 && row <= 69) || (row >= 457 && row <= 462)) g.russian = true;
  if (row >= 237 && row <= 422 && prefix.starts_with("4")) g.russian = true;
}

void set_special_place(QsoStation& s) {
  // Stored calls begin with a blank, so the start takes places 0 to 4 and place 5 is the next
  // letter: " LU8XA" matches, " LU8XP" does not. The length test keeps a shorter call from being
  // read past its end.
  auto next_before_p = [&](const char* start) {
    return s.call.starts_with(start) && s.call.size() > 5 && s.call[5] < 'P';
  };
  if (next_before_p(" LU8X")) s.qth = " RIO GALLEGOS";
  if (next_before_p(" LU7G")) s.qth = " RESISTENCIA";
}

void set_groups_from_call(QsoStation& s) {
  const std::string call = callsign_of(s.call);
  LanguageGroups& g = s.groups;
  auto begins = [&](std::initializer_list<const char*> starts) {
    return starts_with_any(call, starts);
  };
  if (begins({"CE", "CP", "CX", "LU", "LW", "OA", "ZP", "HK", "YV", "EA", "HC", "HP", "TI",   "TG",
              "CO", "CM", "YN", "YS", "XE", "PY", "HR", "HI", "HJ", "CT", "PT", "ZY", "Q0XYZ"}))
    g.latin = true;
  if (begins({"B", "HL", "JT", "4S", "HS", "E2", "YB", "A5", "P2"})) g.asian_dx = true;
  if (begins({"R", "U"})) g.russian = true;
  if (begins({"4X", "4Z", "AP", "A4", "A7", "HZ", "A6", "VU", "9K", "YK", "YI", "A9", "OD", "5"}))
    g.middle_east = true;
  // Must follow the test above, whose "5" takes in every call that begins so; these two are taken
  // out again.
  if (begins({"5W", "5X"})) g.middle_east = false;
  if (begins({"HA", "HB", "9A", "YU", "S5", "OK", "OM", "ON", "SM", "SK", "SL", "OH", "SP", "T9",
              "YO"}))
    g.european = true;
  if (begins({"DL", "DJ", "Y2"})) g.german = true;
  if (begins({"F"})) g.french = true;
  if (begins({"I", "HV"})) g.italian = true;
}

}  // namespace

// Fills one empty place for each call, in the order station1, station2, manager1, manager2, and
// returns true once all four are filled, so it has to be called repeatedly. Only stations get
// language groups and a place; a manager is just a callsign.
bool draw_next_callsign(QsoRun& q) {
  QsoCast& c = q.state.cast;
  q.reseed();
  const int row = q.uniform(1, kPrefixRows);
  const PrefixEntry entry = prefix_entry(row);
  const std::string prefix(entry.prefix);
  QsoStation* station = c.station1.call.empty()   ? &c.station1
                        : c.station2.call.empty() ? &c.station2
                                                  : nullptr;
  if (station != nullptr) set_groups_from_row(c, *station, row, prefix);
  // The leading blank is part of the stored form, and the place tests in set_special_place() count
  // on it.
  const std::string call = " " + callsign_on_row(q.session, row, CallsignStyle::qso_station);
  if (station != nullptr) {
    station->call = call;
    station->qth = " " + std::string(entry.place);
  } else if (c.manager1.empty()) {
    c.manager1 = call;
  } else {
    c.manager2 = call;
  }
  return !c.station1.call.empty() && !c.station2.call.empty() && !c.manager1.empty() &&
         !c.manager2.empty();
}

void set_special_places(QsoCast& c) {
  set_special_place(c.station1);
  set_special_place(c.station2);
}

void set_groups_from_calls(QsoCast& c) {
  set_groups_from_call(c.station1);
  set_groups_from_call(c.station2);
}

// Makes up to two attempts, each going ahead only on a draw of 15. The first success changes
// station1 and the second station2, with portable_state counting them.
void draw_portable(QsoRun& q) {
  QsoCast& c = q.state.cast;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The draw stands first in the condition, so an attempt uses one up even when both stations
    // are already done.
    if (q.uniform(1, 15) != 15 || c.portable_state > 1) continue;
    q.reseed();
    const int row = q.uniform(1, 233);
    const PrefixEntry entry = prefix_entry(row);
    const std::string stem = portable_stem(row);
    QsoStation& s = c.portable_state == 0 ? c.station1 : c.station2;
    // An empty stem leaves the callsign as it was, yet the place below still changes and the
    // attempt still counts.
    if (!stem.empty()) s.call = " " + stem + "/" + callsign_of(s.call);
    s.qth = " " + std::string(entry.place);
    ++c.portable_state;
    if (c.portable_state == 2) break;
  }
}

}  // namespace kv
