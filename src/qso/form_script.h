// Shorthands the conversation forms are written in, so that each line of a
// form reads as one sentence of the contact.
#pragma once

#include <string>

#include "qso/qso_exchanges.h"
#include "qso/qso_run.h"

namespace kv {

struct FormScript {
  explicit FormScript(QsoRun& run) : q(run), c(run.state.cast), one(c.station1), two(c.station2) {}

  void s1(const std::string& text) { station1_sends(q, text); }
  void s2(const std::string& text) { station2_sends(q, text); }
  void to_s1() { turn_to_station1(q); }
  void to_s2() { turn_to_station2(q); }
  void row() { new_row(q); }
  void reseed() { q.reseed(); }

  // A QSL route 1-4 chosen by `station`; the home station always takes `home_route`.
  int route(const QsoStation& station, int home_route, bool reseed_first = true) {
    if (reseed_first) q.reseed();
    const int r = q.uniform(1, 4);
    return is_home(station) ? home_route : r;
  }

  QsoRun& q;
  QsoCast& c;
  QsoStation& one;
  QsoStation& two;
};

// A station's power as printed (" 100"), and its temperature as digits only.
inline std::string power_of(const QsoStation& s) {
  return as_printed(s.power_w);
}
inline std::string temperature_digits(const QsoStation& s) {
  const size_t first = s.temperature.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.temperature.substr(first);
}

}  // namespace kv
