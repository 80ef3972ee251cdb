// The state of one run of the QSO simulator and the machinery every script
// uses: sending a line, a station's voice and colour, the turn gap, a fresh
// page. Escape read anywhere inside throws LeaveSimulator, caught where the
// simulator was entered.
#pragma once

#include <functional>
#include <string>

#include "core/session.h"
#include "platform/screen.h"
#include "qso/qso_station.h"

namespace kv {

// Thrown when Escape is read inside the simulator; unwinds to its entry.
struct LeaveSimulator {};

// Colours of the two stations on the screen.
inline constexpr int kStation1Colour = colour::green;  // calls CQ; the DX of a pile-up
inline constexpr int kStation2Colour = colour::brown;  // answers; every pile-up caller

struct SimulatorState {
  float saved_tone = 0, saved_dot = 0, saved_dash = 0;  // settings at entry
  int qso_kind = 0;             // 1-4 a conversation form, 5 a pile-up; 0 before the first
  bool dx_on_air = false;       // a pile-up goes on with the same DX
  bool stay_in_pileup = false;  // the current pile-up must go on
  int pileup_length = 0;        // contacts the current pile-up lasts (1-10)
  int pileup_count = 0;         // contacts made in it
  bool spaced_echo = false;     // each echoed character after a blank; the row stays
  QsoCast cast;
  // Kept for a whole pile-up: the "UP" offset as printed and the DX's QSL route.
  std::string split;
  QslRoute pileup_route = QslRoute::bureau;
  int tone_retries = 0;  // cycle restarts for a tone out of range, in a row
};

// A line as it was handed to send_line, with the voice it was sent in.
struct SentLine {
  std::string text;
  int colour = 0;
  float tone_hz = 0, dot_ticks = 0;
  bool spaced = false;
};

class QsoRun {
 public:
  explicit QsoRun(Session& s) : session(s) {}

  // A whole number from a to b inclusive; from the session's generator
  // unless a test scripts the draws.
  int uniform(int a, int b) {
    return scripted_uniform ? scripted_uniform(a, b) : session.rng.uniform(a, b);
  }
  void reseed() { session.seed_random(); }

  Session& session;
  SimulatorState state;
  std::function<int(int, int)> scripted_uniform;  // tests: replaces the generator
  std::function<void(const SentLine&)> on_line;   // tests: sees each line sent
};

// Sounds and echoes one line at page_line in the status colour. "$" and "-"
// advance the row, and so does the line's end unless spaced_echo is on. A
// line at row 59 or below first pauses the page and starts at row 1. Throws
// LeaveSimulator on Escape (checked after every character).
void send_line(QsoRun& q, const std::string& text);

// The sounder takes the station's tone, dot and dash.
void use_voice(QsoRun& q, const QsoStation& station);
// status_colour and the console colour.
void set_speaker_colour(QsoRun& q, int colour);
// The silence between two stations' turns, with the dash of the voice in force.
void turn_gap(QsoRun& q);
void new_row(QsoRun& q);

// Station 1 (or 2) sends a line in its colour and voice.
void station1_sends(QsoRun& q, const std::string& text);
void station2_sends(QsoRun& q, const std::string& text);
// The turn passes to the other station: its colour, the gap (with the voice
// of the one who has just finished), then its voice.
void turn_to_station1(QsoRun& q);
void turn_to_station2(QsoRun& q);

// One key read without waiting: Escape throws LeaveSimulator, others are dropped.
void check_escape(QsoRun& q);

// A fresh page and cast: the 60-row screen, the page pause, a cleared
// screen, an empty cast, a new pile-up length.
void begin_page(QsoRun& q);

}  // namespace kv
