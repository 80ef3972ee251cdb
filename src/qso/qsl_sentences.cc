/*
 * Words the QSL routes: a request naming the route to a station, a promise to send the partner's
 * card, or both in one turn. The requests go out through f.say, while the promise is only returned
 * as text to be joined on. A box request stores freshly drawn numbers in its station, so it must
 * come before a promise that quotes that station as partner.
 */
#include "qso/form_script.h"

namespace kv {

void ask_ur_qsl_via(FormScript& f, QsoStation& station, QslRoute route) {
  const std::string& manager = f.manager_of(station);
  switch (route) {
    case QslRoute::bureau:
      f.say(station, " PSE UR QSL VIA BURO BURO -");
      break;
    case QslRoute::box:
      // box_request has no "UR", so on this route both request functions say the same.
      f.say(station, box_request(f.q, station));
      break;
    case QslRoute::manager:
      // The manager's call brings its own leading blank: " W2QSL" gives " PSE UR QSL VIA W2QSL
      // W2QSL -".
      f.say(station, " PSE UR QSL VIA" + manager + manager + " -");
      break;
    case QslRoute::cba:
      f.say(station, " PSE UR QSL VIA CBA CBA -");
      break;
  }
}

void ask_qsl_via(FormScript& f, QsoStation& station, QslRoute route) {
  const std::string& manager = f.manager_of(station);
  switch (route) {
    case QslRoute::bureau:
      f.say(station, " PSE QSL VIA BURO BURO -");
      break;
    case QslRoute::cba:
      f.say(station, " PSE QSL VIA CBA CBA -");
      break;
    case QslRoute::manager:
      f.say(station, " PSE QSL VIA" + manager + manager + " -");
      break;
    case QslRoute::box:
      f.say(station, box_request(f.q, station));
      break;
  }
}

std::string qsl_sure_via(const FormScript& f, const QsoStation& partner, QslRoute route) {
  switch (route) {
    case QslRoute::bureau:
      return " QSL SURE VIA BURO";
    case QslRoute::cba:
      return " QSL SURE VIA CBA";
    case QslRoute::manager:
      return " QSL SURE VIA" + f.manager_of(partner);
    case QslRoute::box:
      // Falls to the return below, which reads the partner's box, zip and QTH as they stand and
      // draws nothing.
      break;
  }
  return " QSL SURE VIA BOX" + partner.box + "," + partner.zip + "," + partner.qth;
}

void confirm_and_ask_qsl(FormScript& f, QsoStation& station, QslRoute route,
                         const QsoStation& partner, QslRoute partner_route) {
  const std::string sure = qsl_sure_via(f, partner, partner_route) + ",";
  const std::string& manager = f.manager_of(station);
  // The box is drawn here even when the same route is answered below with a
  // fresh box request: that draw is part of the contact's sequence.
  std::string own_box;
  if (route == QslRoute::box) own_box = box_request(f.q, station);
  // Different routes need promise and request in full, joined by the comma that ends sure.
  if (route != partner_route) {
    switch (route) {
      case QslRoute::bureau:
        f.say(station, sure + " PSE UR QSL VIA BURO -");
        break;
      case QslRoute::cba:
        f.say(station, sure + " PSE UR QSL VIA CBA CBA -");
        break;
      case QslRoute::manager:
        f.say(station, sure + " PSE UR QSL VIA" + manager + manager + " -");
        break;
      case QslRoute::box:
        f.say(station, sure + own_box);
        break;
    }
    return;
  }
  switch (route) {
    case QslRoute::bureau:
      f.say(station, " QSL SURE, PSE UR QSL ALSO VIA BURO - ");
      break;
    case QslRoute::cba:
      f.say(station, " QSL SURE, PSE UR QSL ALSO VIA CBA - ");
      break;
    case QslRoute::manager:
      f.say(station, " QSL SURE VIA UR MGR" + f.manager_of(partner) + ", PSE UR QSL VIA" + manager +
                         manager + " -");
      break;
    case QslRoute::box:
      f.say(station,
            " QSL SURE VIA BOX" + partner.box + "," + partner.zip + "," + partner.qth + " -");
      // This draw replaces the numbers behind own_box, so the station keeps those it sends: after
      // box draws of 321 and 45, 45 is sent and stored.
      f.say(station, box_request(f.q, station));
      break;
  }
}

}  // namespace kv
