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

  // `station` sends `text`.
  void say(const QsoStation& station, const std::string& text) {
    if (&station == &one) {
      s1(text);
    } else {
      s2(text);
    }
  }
  const std::string& manager_of(const QsoStation& station) const {
    return &station == &one ? c.manager1 : c.manager2;
  }

  // The QSL route `station` asks for, drawn in the form's `order`.
  QslRoute route(const QsoStation& station, const QslRouteOrder& order, bool reseed_first = true) {
    if (reseed_first) q.reseed();
    return draw_qsl_route(q, station, order);
  }

  QsoRun& q;
  QsoCast& c;
  QsoStation& one;
  QsoStation& two;
};

// Forms 1 and 3: `station` asks for its route, " PSE UR QSL VIA BURO BURO -".
void ask_ur_qsl_via(FormScript& f, QsoStation& station, QslRoute route);

// The QSL sentences forms 2 and 4 share, the two stations in either role.
//
// `station` asks for its route, each part twice: " PSE QSL VIA BURO BURO -";
// a box is drawn afresh (box_request).
void ask_qsl_via(FormScript& f, QsoStation& station, QslRoute route);
// " QSL SURE VIA BURO": the partner's route as confirmed (the box with its
// zip and QTH).
std::string qsl_sure_via(const FormScript& f, const QsoStation& partner, QslRoute route);
// `station` confirms the partner's route and asks for its own, or says that
// it uses the same ("ALSO").
void confirm_and_ask_qsl(FormScript& f, QsoStation& station, QslRoute route,
                         const QsoStation& partner, QslRoute partner_route);

// A station's power as printed (" 100"), and its temperature as digits only.
inline std::string power_of(const QsoStation& s) {
  return as_printed(s.power_w);
}
inline std::string temperature_digits(const QsoStation& s) {
  const size_t first = s.temperature.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.temperature.substr(first);
}

}  // namespace kv
