// The screen of keyboard sending (memories, prosign keys, key hints, the
// sending area on rows 19-56) and the status block on rows 57-59 that text
// sending shares; the working speed and its "+" / "-" changes.
#pragma once

#include "core/session.h"

namespace kv {

// Rows the echo of sending may use: the status block starts below them.
inline constexpr int kStatusTopRow = 57;

// Sets the working speed (pileup_min_speed, WPM), kept within 4..99 (a value
// that is no number becomes 4), and derives dot_ticks and dash_ticks from it.
void set_working_speed(Session& s, float speed_wpm);

// Rows 57-59: rules and "Velocidad> nn WPM ..." with the labels in
// s.status_colour. Nothing scrolls; leaves colour 2 set.
void draw_send_status_line(Session& s);

// One WPM faster or slower; the status line shows the new speed and the
// cursor goes back where it was, in colour 2. Nothing is sounded.
void speed_up(Session& s);
void speed_down(Session& s);

// One dot of silence, then the whole sending screen on a cleared 80x60 grid;
// status_colour becomes 6 and the cursor waits at row 19, column 1.
void build_send_screen(Session& s);

}  // namespace kv
