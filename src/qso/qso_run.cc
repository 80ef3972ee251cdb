/*
 * Sends the script's lines on screen and sounder. A station's turn sets its colour, copies its
 * voice into the shared practice settings and calls send_line, which sounds whatever voice those
 * settings hold. page_line carries the row from one line to the next, and Escape leaves by
 * exception from any depth.
 */
#include "qso/qso_run.h"

#include "core/status_line.h"
#include "morse/sounder.h"

namespace kv {

void check_escape(QsoRun& q) {
  if (q.session.console.poll_key() == std::string(1, kEscape)) throw LeaveSimulator{};
}

void send_line(QsoRun& q, const std::string& text) {
  Session& s = q.session;
  Screen& sc = s.screen();
  // Told first, before a page turn can change page_line.
  if (q.on_line)
    q.on_line(
        {text, s.status_colour, s.settings.tone_hz, s.settings.dot_ticks, q.state.spaced_echo});
  show_status_line(s, StatusRow::row60);
  // Drawing the status line moves the cursor, so it is put back here.
  sc.locate(s.page_line, 1);
  if (s.page_line >= 59) {
    s.page_line = 1;
    pause_page(s, StatusRow::row60);
    sc.clear();
    // The clear wiped row 60 too.
    show_status_line(s, StatusRow::row60);
    sc.locate(1, 1);
  }
  sc.set_colour(s.status_colour);
  for (char raw : text) {
    const std::string c = upper_ascii(std::string(1, raw));
    if (c == " ") {
      sc.print(" ");
      // With a dot of 1.0475 and a word_pause of 5 the gap is 5.2375.
      send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    }
    if (q.state.spaced_echo) sc.print(" ");
    send_morse_char(s, c);
    check_escape(q);
    // This comes on top of the advance at the line's end, so " TNX -" takes two rows.
    if (c == "$" || c == "-") next_line(s);
  }
  if (!q.state.spaced_echo) next_line(s);
}

void use_voice(QsoRun& q, const QsoStation& station) {
  PracticeSettings& st = q.session.settings;
  // These are copies: a later set_speed on the station is not heard until its voice is taken
  // again.
  st.tone_hz = station.tone_hz;
  st.dot_ticks = station.dot_ticks;
  st.dash_ticks = station.dash_ticks;
}

void set_speaker_colour(QsoRun& q, int colour) {
  q.session.status_colour = colour;
  q.session.screen().set_colour(colour);
}

void turn_gap(QsoRun& q) {
  const PracticeSettings& st = q.session.settings;
  // Uses the voice in force, so call it before switching stations.
  send_gap(q.session, st.dash_ticks * st.word_pause);
}

void new_row(QsoRun& q) {
  next_line(q.session);
}

void station1_sends(QsoRun& q, const std::string& text) {
  set_speaker_colour(q, kStation1Colour);
  use_voice(q, q.state.cast.station1);
  send_line(q, text);
}

void station2_sends(QsoRun& q, const std::string& text) {
  set_speaker_colour(q, kStation2Colour);
  use_voice(q, q.state.cast.station2);
  send_line(q, text);
}

void turn_to_station1(QsoRun& q) {
  set_speaker_colour(q, kStation1Colour);
  turn_gap(q);
  use_voice(q, q.state.cast.station1);
}

void turn_to_station2(QsoRun& q) {
  set_speaker_colour(q, kStation2Colour);
  turn_gap(q);
  use_voice(q, q.state.cast.station2);
}

void begin_page(QsoRun& q) {
  Session& s = q.session;
  s.screen().set_mode(ScreenMode::graphics_80x60);
  s.status_colour = kStation1Colour;
  s.page_line = 1;
  pause_page(s, StatusRow::row60);
  s.screen().clear();
  q.state.cast = QsoCast{};
  q.state.spaced_echo = false;
  // Makes the next pile-up contact open with a CQ.
  q.state.dx_on_air = false;
  q.reseed();
  q.state.pileup_length = q.uniform(1, 10);
}

}  // namespace kv
