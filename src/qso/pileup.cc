/*
 * Plays one contact of a pile-up, in which a DX station works a series of callers, and then
 * readies the cast for the next one. The first contact fixes the split and QSL route and puts the
 * DX on air; later contacts reuse them. Each contact runs from call to answer, reply and ending,
 * with random wording. The contact count in the state decides when the pile-up closes, and the
 * cleanup reads its reset to zero as the sign to start a new page.
 */
#include "qso/pileup.h"

#include <array>

#include "core/band_events.h"
#include "core/status_line.h"
#include "qso/qso_exchanges.h"

namespace kv {

namespace {

// One sentence of `lines`, drawn from 1..N (N the table's size).
template <size_t N>
const std::string& one_of(QsoRun& q, const std::array<std::string, N>& lines) {
  return lines[q.uniform(1, static_cast<int>(N)) - 1];
}
// The same for the draws the partial-call query makes from 0..N-1.
template <size_t N>
const std::string& one_from_zero(QsoRun& q, const std::array<std::string, N>& lines) {
  return lines[q.uniform(0, static_cast<int>(N) - 1)];
}

}  // namespace

// Sends the query and the caller's repeat itself, but returns the DX's answer unsent, with station
// 1's colour already set. The caller of this function must send it.
std::string partial_call_query(QsoRun& q) {
  const QsoCast& c = q.state.cast;
  const std::string& call2 = c.station2.call;
  const std::string& report1 = c.station1.report;
  q.reseed();
  const std::array<std::string, 2> queries = {call2.substr(0, 3) + "?? K",
                                              " " + callsign_part(call2, 3, 2) + "?? K"};
  station1_sends(q, one_from_zero(q, queries));
  new_row(q);
  const std::array<std::string, 2> repeats = {" DE" + call2 + " K", " DE" + call2 + call2 + " K"};
  station2_sends(q, one_from_zero(q, repeats));
  new_row(q);
  const std::array<std::string, 3> answers = {call2 + " " + call2 + report1 + " BK",
                                              call2 + " " + report1 + " BK",
                                              call2 + " " + report1 + " " + report1 + " BK"};
  std::string line = one_from_zero(q, answers);
  set_speaker_colour(q, kStation1Colour);
  return line;
}

void play_pileup_contact(QsoRun& q) {
  SimulatorState& st = q.state;
  QsoCast& c = st.cast;
  QsoStation& dx = c.station1;
  QsoStation& caller = c.station2;
  // Runs for the first contact only. Setting dx_on_air at the end also stops make_cast from
  // drawing a new tone or speed for station 1, so the DX sounds the same to its later callers.
  if (!st.dx_on_air) {
    box_request(q, dx);
    st.split = as_printed(q.uniform(2, 5));
    st.pileup_route = draw_qsl_route(q, dx, kRoutesBoxSecond);
    call_and_answer(q);
    st.dx_on_air = true;
  }

  set_speaker_colour(q, kStation2Colour);
  const std::array<std::string, 5> calls = {" DE" + caller.call + caller.call + " K", caller.call,
                                            " DE" + caller.call + " K", " DE" + caller.call + " BK",
                                            caller.call + caller.call + " #K"};
  const std::string& call = one_of(q, calls);
  new_row(q);
  use_voice(q, caller);
  // The band is optional, hence the null check. It is told of the callers before the chosen one
  // sends, and of the DX's answer before station 1 does.
  if (q.session.band) q.session.band->pileup_callers_begin(q.session);
  station2_sends(q, call);

  set_speaker_colour(q, kStation1Colour);
  new_row(q);
  if (q.session.band) q.session.band->pileup_dx_answers();
  // The quick answers, and two more chances in the draw for the DX that copied
  // the call only in part.
  const std::array<std::string, 6> answers = {caller.call + dx.report + dx.report + " BK",
                                              caller.call + dx.report + " BK",
                                              caller.call + " 5NN",
                                              caller.call + dx.report + " TU",
                                              caller.call + " 5NN" + " BK",
                                              caller.call + " 5NN 5NN" + " BK"};
  constexpr int kPartialChances = 2;
  // Draws 1 to 8: 1 to 6 pick a ready answer, while 7 and 8, one chance in four, lead to the
  // partial-call branch.
  const int answer_drawn = q.uniform(1, static_cast<int>(answers.size()) + kPartialChances);
  std::string answer;
  if (answer_drawn <= static_cast<int>(answers.size())) {
    answer = answers[answer_drawn - 1];
  } else {
    const int passes = q.uniform(1, 3);
    // Only the last pass's answer survives to be sent below, though a query in an earlier pass has
    // already been heard. With two passes, a query followed by a plain answer sends the query, the
    // repeat and then just the call and report.
    for (int i = 0; i < passes; ++i) {
      // The draw comes first, so it uses up a random number even when a readability of 5 rules the
      // query out.
      if (q.uniform(1, 4) <= 2 && dx.readability < 5) {
        answer = partial_call_query(q);
      } else {
        answer = caller.call + dx.report;
      }
    }
  }
  station1_sends(q, answer);

  set_speaker_colour(q, kStation2Colour);
  new_row(q);
  const std::string& r2 = caller.report;
  // The last reply asks for the QSL information.
  const std::array<std::string, 10> replies = {" BK" + r2 + r2 + " BK",
                                               " BK DE" + caller.call + r2 + " TU",
                                               r2 + r2 + " TU",
                                               r2 + " TU",
                                               " 5NN TU",
                                               " 5NN 5NN BK",
                                               r2 + " EE",
                                               " 599 BK",
                                               r2 + r2 + " 73 EE",
                                               r2 + " QSL INFO? BK"};
  // The number is kept because reply 10, the QSL question, forces the matching ending further
  // down.
  const int reply = q.uniform(1, static_cast<int>(replies.size()));
  station2_sends(q, replies[reply - 1]);

  new_row(q);
  c.portable_state = 1;  // from now on only a caller can be portable
  st.stay_in_pileup = true;
  ++st.pileup_count;
  // The count already includes this contact, so a pileup_length of 5 closes on the fifth.
  // Resetting it to zero is what end_pileup_contact looks for.
  const bool closing = st.pileup_count >= st.pileup_length;
  if (closing) {
    st.stay_in_pileup = false;
    st.pileup_count = 0;
  }
  std::string qsl;
  // The route was drawn when the pile-up opened, so callers who get this information hear the same
  // one throughout.
  switch (st.pileup_route) {
    case QslRoute::bureau:
      qsl = " BK QSL BURO BURO TU";
      break;
    case QslRoute::box:
      qsl = " BK QSL VIA BOX" + dx.box + "," + dx.qth + " TU";
      break;
    case QslRoute::manager:
      qsl = " BK QSL VIA" + c.manager1 + " TU";
      break;
    case QslRoute::cba:
      qsl = " BK QSL CBA CBA TU";
      break;
  }
  // Must be added before the endings table is built, since the table copies the text. The farewell
  // is sure to be sent because closing forces that ending.
  if (closing) qsl += ", NW CL 73 DE" + dx.call + " @EE";
  // Counts from 1 and is tied to the position of qsl in the table below; reordering the endings
  // means changing this number too.
  constexpr int kQslEnding = 3;  // the ending that gives the QSL information
  const std::array<std::string, 11> endings = {" TU",
                                               " 73 TU",
                                               qsl,
                                               " TU QRZ DE" + dx.call,
                                               " TU DE" + dx.call + " QRZ",
                                               " TU QRZ UP",
                                               " 73 DE" + dx.call + " UP",
                                               " TU QRZ DE" + dx.call + st.split + "UP",
                                               " TU DE" + dx.call + st.split + "UP",
                                               " TU" + dx.call + st.split + "UP",
                                               " TU QRZ?"};
  int ending = q.uniform(1, static_cast<int>(endings.size()));
  // Asked for it, or closing the pile-up, the DX gives its QSL information.
  if (reply == static_cast<int>(replies.size()) || closing) ending = kQslEnding;
  station1_sends(q, endings[ending - 1]);
}

// Call after play_pileup_contact, whose count it reads. With station 2 and manager 2 empty but
// station 1 and manager 1 kept, make_cast draws just the two missing callsigns for the next
// contact.
void end_pileup_contact(QsoRun& q) {
  SimulatorState& st = q.state;
  QsoCast& c = st.cast;
  // This prefix belongs to the cast and not to a station, so resetting station 2 would leave it
  // standing.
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
  // A contact raises the count before it ends, so zero here means the pile-up has just closed.
  // Otherwise the page carries on for the next caller.
  if (st.pileup_count == 0) {
    set_speaker_colour(q, kStation1Colour);
    q.session.page_line = 1;
    show_status_line(q.session, StatusRow::row60);
    q.session.screen().locate(1, 1);
    begin_page(q);
  }
}

}  // namespace kv
