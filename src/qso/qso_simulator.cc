/*
 * Repeats one cycle without end on a shared QsoRun: draw a cast, choose a kind of contact, then
 * play it as a pile-up or a conversation. The loop has no exit condition; a LeaveSimulator thrown
 * anywhere below run_simulator ends it.
 */
#include "qso/qso_simulator.h"

#include <string>

#include "qso/conversation_forms.h"
#include "qso/make_cast.h"
#include "qso/pileup.h"
#include "qso/qso_cycle.h"

namespace kv {

namespace {

void show_please_wait(QsoRun& q) {
  Screen& sc = q.session.screen();
  sc.set_colour(kStation2Colour);
  sc.locate(60, 1);
  sc.print(std::string(79, ' '));
  sc.locate(60, 32);
  sc.print("POR FAVOR ESPERE");
}

}  // namespace

void draw_cast(QsoRun& q) {
  do {
    if (!q.state.dx_on_air) show_please_wait(q);
    q.reseed();
  } while (make_cast(q) == CastStep::restart);
}

void choose_kind(QsoRun& q) {
  SimulatorState& st = q.state;
  const float mode = q.session.settings.listen_mode;
  if (mode == 1) {
    st.qso_kind = q.uniform(1, 4);
  } else if (mode == 4) {
    st.qso_kind = 5;
    st.stay_in_pileup = true;
  } else {
    st.qso_kind = q.uniform(1, 5);
  }
  if (st.stay_in_pileup) st.qso_kind = 5;
  // In mode 2 a drawn 5 also sets the flag, so later choices give 5 whatever they draw, for as
  // long as it stays set.
  if (mode != 1 && mode != 4 && st.qso_kind == 5) st.stay_in_pileup = true;
}

void play_cycle(QsoRun& q) {
  draw_cast(q);
  choose_kind(q);
  if (q.state.qso_kind == 5) {
    play_pileup_contact(q);
    end_pileup_contact(q);
    check_escape(q);
  } else {
    play_conversation(q, q.state.qso_kind);
    begin_page(q);
  }
}

void run_simulator(QsoRun& q) {
  PracticeSettings& settings = q.session.settings;
  // Declared outside the try block, so it is destroyed on return, after the catch has ended the
  // loop.
  VoiceGuard restorer(settings);
  q.state.saved_tone = settings.tone_hz;
  q.state.saved_dot = settings.dot_ticks;
  q.state.saved_dash = settings.dash_ticks;
  try {
    begin_page(q);
    for (;;) play_cycle(q);
  } catch (const LeaveSimulator&) {
  }
}

void run_qso_simulator(Session& s) {
  QsoRun q(s);
  run_simulator(q);
}

}  // namespace kv
