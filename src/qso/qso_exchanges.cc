/*
 * Plays the exchanges in which one station calls, slows down or repeats itself. call_and_answer
 * leads: the CQ, station 1's slowing, station 2's answer, station 2's slowing, then repeats of the
 * call. Besides sending lines, the steps leave marks in the shared cast (qrs_note, qrs_thanks,
 * repeat_prefix, new speeds and box numbers), so their order matters.
 */
#include "qso/qso_exchanges.h"

#include <algorithm>

#include "qso/cast_steps.h"

namespace kv {

namespace {

// The slowing station's "V" signals, one WPM slower each, never below the
// lowest speed of the settings.
void send_slowing_vs(QsoRun& q, QsoStation& slower, int count) {
  const int lowest = speed_range(q.session.settings).low;
  for (int i = 0; i < count; ++i) {
    q.state.spaced_echo = true;
    // The speed must be set before the line goes out, because sending copies the station's timing
    // into the settings.
    set_speed(slower, std::max(slower.speed_wpm, lowest));
    // Compared by address: slower must be one of the cast's own stations, not a copy.
    if (&slower == &q.state.cast.station1) {
      station1_sends(q, "V");
    } else {
      station2_sends(q, "V");
    }
    // Leaves speed_wpm one below the last signal: after 20, 19 and 18 it is 17, while dot_ticks
    // still belongs to 18.
    --slower.speed_wpm;
  }
  // The row has not moved, so the next line is written over the signals.
  q.state.spaced_echo = false;
}

}  // namespace

void call_and_answer(QsoRun& q) {
  QsoCast& c = q.state.cast;
  const std::string& call1 = c.station1.call;
  const std::string& call2 = c.station2.call;
  station1_sends(q, " CQ CQ CQ DX DE" + call1 + call1 + " #K");
  // A pile-up's callers are played elsewhere, so neither slowing nor repeats follow its CQ.
  if (q.state.qso_kind == 5) return;
  set_speaker_colour(q, kStation2Colour);
  new_row(q);
  turn_gap(q);
  qrs_for_station1(q);
  station2_sends(q, call1 + " DE" + call2 + call2 + " #K");
  turn_gap(q);
  qrs_for_station2(q);
  q.reseed();
  const int r1 = c.station1.readability;
  // Only readability 4 draws a number; 3 gives three repeats and other values none.
  const int repeats = r1 == 4 ? q.uniform(1, 2) : r1 == 3 ? 3 : 0;
  for (int i = 0; i < repeats; ++i) ask_call_again(q);
  new_row(q);
}

void qrs_for_station1(QsoRun& q) {
  QsoCast& c = q.state.cast;
  QsoStation& s1 = c.station1;
  const int difference = s1.speed_wpm - c.station2.speed_wpm;
  if (difference <= 3) return;
  c.qrs_note = "/QRS";
  station2_sends(q, " QRS PSE K");
  new_row(q);
  turn_gap(q);
  q.reseed();
  // At 20 against 16 WPM this is 3 to 7 signals. The first is at the old speed, so the last lies
  // from 2 above to 2 below the partner's speed, unless the lower limit holds it up.
  send_slowing_vs(q, s1, difference - 1 + q.uniform(0, 4));
  station1_sends(q, " QRZ DE" + s1.call + " K");
  new_row(q);
  set_speaker_colour(q, kStation2Colour);
  turn_gap(q);
}

void qrs_for_station2(QsoRun& q) {
  QsoCast& c = q.state.cast;
  QsoStation& s2 = c.station2;
  q.reseed();
  // Drawn before the speeds are compared, so the draw is used up even when no slowing follows;
  // qrs_for_station1 draws only once it is needed.
  const int extra = q.uniform(0, 4);
  const int difference = s2.speed_wpm - c.station1.speed_wpm;
  if (difference <= 3) return;
  c.qrs_thanks = " ES QRS";
  new_row(q);
  station1_sends(q, " PSE QRS K");
  new_row(q);
  turn_gap(q);
  q.reseed();
  send_slowing_vs(q, s2, difference - 1 + extra);
  station2_sends(q, c.station1.call + " DE" + s2.call + s2.call + " K");
  turn_gap(q);
}

void ask_call_again(QsoRun& q) {
  const QsoCast& c = q.state.cast;
  const std::string& call1 = c.station1.call;
  const std::string& call2 = c.station2.call;
  const std::string& remark1 = c.station1.remark;
  q.reseed();
  new_row(q);
  switch (q.uniform(0, 7)) {
    case 0:
      station1_sends(q, " QRZ?" + remark1 + " PSE AGN DE" + call1 + " K");
      break;
    case 1:
      // The call starts with a blank, so three characters of " DL8XY" give " DL".
      station1_sends(q, call2.substr(0, 3) + "??" + remark1 + " PSE AGN K");
      break;
    case 2:
      station1_sends(q, call2.substr(0, 4) + "?? QRZ? DE" + call1 + " #K");
      break;
    case 3:
      station1_sends(q, " ?? AGN DE" + call1 + " K");
      break;
    case 4:
      station1_sends(q, " " + callsign_part(call2, 2, 2) + "??" + remark1 + " #K");
      break;
    case 5:
      station1_sends(q, " QRZ? PSE AGN DE" + call1 + " K");
      break;
    case 6:
      station1_sends(q, " " + callsign_part(call2, 3, 2) + "?? K");
      break;
    default:
      station1_sends(q, call2.substr(0, 3) + "?? K");
      break;
  }
  new_row(q);
  turn_gap(q);
  q.reseed();
  if (q.uniform(0, 1) == 0) {
    station2_sends(q, " DE" + call2 + call2 + " K");
  } else {
    station2_sends(q, call1 + " DE" + call2 + call2 + " K");
  }
  turn_gap(q);
}

void ask_details_again(QsoRun& q) {
  if (q.state.cast.station1.readability > 4) return;
  const int n = q.uniform(1, 2);
  for (int i = 0; i < n; ++i) ask_detail_again(q);
}

void ask_detail_again(QsoRun& q) {
  QsoCast& c = q.state.cast;
  const QsoStation& s2 = c.station2;
  q.reseed();
  int d = q.uniform(0, 2);
  if (c.japanese_contact && q.state.qso_kind == 4) d = 1;  // only the report is asked again
  // A reference, read before repeat_prefix is set below: the first request goes without "BK",
  // later ones with it.
  const std::string& bk = c.repeat_prefix;
  if (d == 0) station1_sends(q, bk + " PSE UR NAME? AGN BK");
  if (d == 1) station1_sends(q, bk + " PSE AGN RST RST? BK");
  if (d == 2) station1_sends(q, bk + " PSE AGN UR QTH? BK");
  new_row(q);
  turn_gap(q);
  q.reseed();
  if (d == 0) station2_sends(q, " BK NAME" + s2.name + s2.name + "? BK");
  if (d == 1) station2_sends(q, " BK UR RST" + s2.report + s2.report + "? BK");
  if (d == 2) station2_sends(q, " BK QTH" + s2.qth + "," + s2.qth + "? BK");
  turn_gap(q);
  new_row(q);
  c.repeat_prefix = " BK";
  // Hands the turn back to station 1, after the gap has been timed with station 2's dash.
  set_speaker_colour(q, kStation1Colour);
  use_voice(q, c.station1);
}

std::string box_request(QsoRun& q, QsoStation& s) {
  if (!is_home(s)) {
    q.reseed();
    // as_printed puts a blank before the number, which is why the sentence below adds none.
    s.box = as_printed(q.uniform(1, 1000));
    s.zip = as_printed(q.uniform(1, 10000));
  }
  return " PSE QSL VIA BOX" + s.box + s.box + ", ZIP" + s.zip + s.zip + "," + s.qth + " -";
}

QslRoute draw_qsl_route(QsoRun& q, const QsoStation& station, const QslRouteOrder& order) {
  // A draw of 2 is the box in kRoutesBoxSecond but CBA in kRoutesBoxLast.
  const QslRoute drawn = order[q.uniform(1, 4) - 1];
  return is_home(station) ? QslRoute::box : drawn;
}

}  // namespace kv
