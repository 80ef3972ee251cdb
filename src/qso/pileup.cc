#include "qso/pileup.h"

#include "qso/qso_exchanges.h"
#include "core/band_events.h"
#include "core/status_line.h"

namespace kv {

std::string partial_call_query(QsoRun& q) {
  const QsoCast& c = q.state.cast;
  const std::string& call2 = c.station2.call;
  const std::string& report1 = c.station1.report;
  q.reseed();
  if (q.uniform(0, 1) == 0) {
    station1_sends(q, call2.substr(0, 3) + "?? K");
  } else {
    station1_sends(q, " " + callsign_part(call2, 3, 2) + "?? K");
  }
  new_row(q);
  if (q.uniform(0, 1) == 0) {
    station2_sends(q, " DE" + call2 + " K");
  } else {
    station2_sends(q, " DE" + call2 + call2 + " K");
  }
  new_row(q);
  std::string line;
  switch (q.uniform(0, 2)) {
    case 0:
      line = call2 + " " + call2 + report1 + " BK";
      break;
    case 1:
      line = call2 + " " + report1 + " BK";
      break;
    default:
      line = call2 + " " + report1 + " " + report1 + " BK";
      break;
  }
  set_speaker_colour(q, kStation1Colour);
  return line;
}

void play_pileup_contact(QsoRun& q) {
  SimulatorState& st = q.state;
  QsoCast& c = st.cast;
  QsoStation& dx = c.station1;
  QsoStation& caller = c.station2;
  if (!st.dx_on_air) {
    box_request(q, dx);
    st.split = as_printed(q.uniform(2, 5));
    st.pileup_route = q.uniform(1, 4);
    if (is_home(dx)) st.pileup_route = 2;
    call_and_answer(q);
    st.dx_on_air = true;
  }

  set_speaker_colour(q, kStation2Colour);
  const int call_form = q.uniform(1, 5);
  new_row(q);
  use_voice(q, caller);
  if (q.session.band) q.session.band->pileup_callers_begin(q.session);
  switch (call_form) {
    case 1:
      station2_sends(q, " DE" + caller.call + caller.call + " K");
      break;
    case 2:
      station2_sends(q, caller.call);
      break;
    case 3:
      station2_sends(q, " DE" + caller.call + " K");
      break;
    case 4:
      station2_sends(q, " DE" + caller.call + " BK");
      break;
    default:
      station2_sends(q, caller.call + caller.call + " #K");
      break;
  }

  set_speaker_colour(q, kStation1Colour);
  new_row(q);
  if (q.session.band) q.session.band->pileup_dx_answers();
  std::string answer;
  switch (q.uniform(1, 8)) {
    case 1:
      answer = caller.call + dx.report + dx.report + " BK";
      break;
    case 2:
      answer = caller.call + dx.report + " BK";
      break;
    case 3:
      answer = caller.call + " 5NN";
      break;
    case 4:
      answer = caller.call + dx.report + " TU";
      break;
    case 5:
      answer = caller.call + " 5NN" + " BK";
      break;
    case 6:
      answer = caller.call + " 5NN 5NN" + " BK";
      break;
    default: {
      const int passes = q.uniform(1, 3);
      for (int i = 0; i < passes; ++i) {
        if (q.uniform(1, 4) <= 2 && dx.readability < 5) {
          answer = partial_call_query(q);
        } else {
          answer = caller.call + dx.report;
        }
      }
    }
  }
  station1_sends(q, answer);

  set_speaker_colour(q, kStation2Colour);
  new_row(q);
  const int reply = q.uniform(1, 10);
  const std::string& r2 = caller.report;
  switch (reply) {
    case 1:
      station2_sends(q, " BK" + r2 + r2 + " BK");
      break;
    case 2:
      station2_sends(q, " BK DE" + caller.call + r2 + " TU");
      break;
    case 3:
      station2_sends(q, r2 + r2 + " TU");
      break;
    case 4:
      station2_sends(q, r2 + " TU");
      break;
    case 5:
      station2_sends(q, " 5NN TU");
      break;
    case 6:
      station2_sends(q, " 5NN 5NN BK");
      break;
    case 7:
      station2_sends(q, r2 + " EE");
      break;
    case 8:
      station2_sends(q, " 599 BK");
      break;
    case 9:
      station2_sends(q, r2 + r2 + " 73 EE");
      break;
    default:
      station2_sends(q, r2 + " QSL INFO? BK");
      break;
  }

  new_row(q);
  int ending = q.uniform(1, 11);
  if (reply == 10) ending = 3;  // the QSL information was asked for
  c.portable_state = 1;         // from now on only a caller can be portable
  st.stay_in_pileup = true;
  ++st.pileup_count;
  const bool closing = st.pileup_count >= st.pileup_length;
  if (closing) {
    st.stay_in_pileup = false;
    ending = 3;
    st.pileup_count = 0;
  }
  std::string qsl;
  switch (st.pileup_route) {
    case 1:
      qsl = " BK QSL BURO BURO TU";
      break;
    case 2:
      qsl = " BK QSL VIA BOX" + dx.box + "," + dx.qth + " TU";
      break;
    case 3:
      qsl = " BK QSL VIA" + c.manager1 + " TU";
      break;
    default:
      qsl = " BK QSL CBA CBA TU";
      break;
  }
  if (closing) qsl += ", NW CL 73 DE" + dx.call + " @EE";
  switch (ending) {
    case 1:
      station1_sends(q, " TU");
      break;
    case 2:
      station1_sends(q, " 73 TU");
      break;
    case 3:
      station1_sends(q, qsl);
      break;
    case 4:
      station1_sends(q, " TU QRZ DE" + dx.call);
      break;
    case 5:
      station1_sends(q, " TU DE" + dx.call + " QRZ");
      break;
    case 6:
      station1_sends(q, " TU QRZ UP");
      break;
    case 7:
      station1_sends(q, " 73 DE" + dx.call + " UP");
      break;
    case 8:
      station1_sends(q, " TU QRZ DE" + dx.call + st.split + "UP");
      break;
    case 9:
      station1_sends(q, " TU DE" + dx.call + st.split + "UP");
      break;
    case 10:
      station1_sends(q, " TU" + dx.call + st.split + "UP");
      break;
    default:
      station1_sends(q, " TU QRZ?");
      break;
  }
}

void end_pileup_contact(QsoRun& q) {
  SimulatorState& st = q.state;
  QsoCast& c = st.cast;
  c.repeat_prefix.clear();
  // The next caller is drawn afresh; only its language groups stay with the cast.
  const LanguageGroups caller_groups = c.station2.groups;
  c.station2 = QsoStation{};
  c.station2.groups = caller_groups;
  c.manager2.clear();
  // The DX keeps its call, QTH, voice and QSL data; the rest comes with the next caller.
  QsoStation& dx = c.station1;
  for (std::string* text :
       {&dx.name, &dx.rig, &dx.antenna, &dx.amplifier, &dx.report, &dx.weather, &dx.temperature})
    text->clear();
  dx.power_w = 0;
  dx.readability = 0;
  dx.strength = 0;
  if (st.pileup_count == 0) {
    set_speaker_colour(q, kStation1Colour);
    q.session.page_line = 1;
    show_status_line(q.session, StatusRow::row60);
    q.session.screen().locate(1, 1);
    begin_page(q);
  }
}

}  // namespace kv
