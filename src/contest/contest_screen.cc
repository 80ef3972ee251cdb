/*
 * Paints the contest run and its result page on a text grid of 30 rows and 80 columns, both
 * counted from 1. For the run, draw_contest_frame clears the screen and draws what stays;
 * draw_contest_view then repaints rows 2, 21 and 22, and draw_contest_log rows 5 to 18, inside
 * that frame. draw_score_screen clears the screen and draws a frame of its own. No state is kept
 * here between calls, but the helpers leave their colour and position set on the Screen.
 */
#include "contest/contest_screen.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/text_format.h"

namespace kv {

namespace {

constexpr uint8_t kH = cp437_byte(U'═'), kV = cp437_byte(U'║'), kTL = cp437_byte(U'╔'),
                  kTR = cp437_byte(U'╗'), kBL = cp437_byte(U'╚'), kBR = cp437_byte(U'╝'),
                  kLT = cp437_byte(U'╠'), kRT = cp437_byte(U'╣');

void at(Screen& sc, int row, int col, int colour, const std::string& text) {
  sc.locate(row, col);
  sc.set_colour(colour);
  sc.print(text);
}

// Blanks the inside of `row` (columns 2-79).
void blank_row(Screen& sc, int row) {
  at(sc, row, 2, colour::light_grey, std::string(78, ' '));
}

void rule(Screen& sc, int row, uint8_t left, uint8_t right) {
  sc.set_colour(colour::light_blue);
  sc.locate(row, 1);
  sc.print(std::string(1, static_cast<char>(left)));
  sc.print_repeat(kH, 78);
  sc.print(std::string(1, static_cast<char>(right)));
}

void box(Screen& sc, const std::vector<int>& rules) {
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_background(colour::black);
  sc.set_colour(colour::light_grey);
  sc.clear();
  rule(sc, 1, kTL, kTR);
  for (int r = 2; r < 30; ++r) {
    at(sc, r, 1, colour::light_blue, std::string(1, static_cast<char>(kV)));
    at(sc, r, 80, colour::light_blue, std::string(1, static_cast<char>(kV)));
  }
  // Drawn after the sides, so that the joints replace the vertical bars at columns 1 and 80.
  for (int r : rules) rule(sc, r, kLT, kRT);
  rule(sc, 30, kBL, kBR);
}

void title(Screen& sc, const std::string& text) {
  // The two blanks count in the width: 22 characters make 24, half of that is 12, and the title
  // starts at column 28. The text has to stay under 78 characters for the column to be at least 1.
  at(sc, 1, 40 - static_cast<int>(text.size() + 2) / 2, colour::light_red, " " + text + " ");
}

std::string mm_ss(int seconds) {
  // Time that has run out shows as 00:00, and minutes are not wrapped into hours: 3600 gives
  // 60:00.
  seconds = std::max(0, seconds);
  return format_text("%02d:%02d", seconds / 60, seconds % 60);
}

std::string hh_mm(const LocalTime& t) {
  // Wraps past midnight: 86460 seconds are 1441 minutes, which become 1 and print as 00:01.
  const int m = static_cast<int>(t.seconds_since_midnight / 60) % (24 * 60);
  return format_text("%02d:%02d", m / 60, m % 60);
}

void label_value(Screen& sc, int row, int col, const std::string& label, const std::string& value) {
  at(sc, row, col, colour::brown, label);
  sc.set_colour(colour::light_cyan);
  sc.print(value);
}

}  // namespace

void draw_contest_frame(Screen& sc, const std::string& my_call, int minutes) {
  box(sc, {3, 20, 23});
  title(sc, format_text("CONCURSO DE %d MINUTOS - %s", minutes, my_call.c_str()));
  // Spaced to the column widths of the format in draw_contest_log; a change to one has to be made
  // in the other.
  at(sc, 4, 3, colour::brown, "  N  HORA   INDICATIVO     NUMERO   ENVIADO");
  at(sc, 24, 3, colour::white, "F1 CQ      F2 INTERCAMBIO   F3 TU Y ANOTA   F4 MI INDICATIVO");
  at(sc, 25, 3, colour::white, "F5 SU INDICATIVO   F6 B4   F7 ?   F8 AGN     + - VELOCIDAD");
  at(sc, 26, 3, colour::white, "ENTER EL PASO SIGUIENTE: LLAMADA E INTERCAMBIO, LUEGO ANOTA Y TU");
  at(sc, 27, 3, colour::white, "ESPACIO O TAB CAMBIA DE CAMPO   FLECHAS Y RETROCESO CORRIGEN");
  at(sc, 28, 3, colour::white, "ESC DETIENE LA EMISION; OTRA VEZ ESC TERMINA EL CONCURSO");
  at(sc, 29, 3, colour::dark_grey, "ALT+1 A ALT+8 EQUIVALEN A F1 A F8");
}

void draw_contest_view(Screen& sc, const ContestView& v) {
  blank_row(sc, 2);
  label_value(sc, 2, 3, "HORA ", v.clock);
  label_value(sc, 2, 17, "QUEDAN ", mm_ss(v.seconds_left));
  label_value(sc, 2, 32, "QSO ", std::to_string(v.qsos));
  label_value(sc, 2, 42, "RITMO ", std::to_string(v.rate) + "/H");
  label_value(sc, 2, 56, "PUNTOS ", std::to_string(v.score));
  label_value(sc, 2, 70, "PPM ", std::to_string(v.wpm));
  blank_row(sc, 21);
  // Cuts or pads the text to the full width, so that older characters are overwritten and the blue
  // of the current field covers all its columns. Black is put back at the end because the prints
  // that follow set only their colour.
  const auto field = [&sc](int col, int width, const std::string& text, bool current) {
    sc.locate(21, col);
    sc.set_background(current ? colour::blue : colour::black);
    sc.set_colour(colour::yellow);
    std::string shown = text.substr(0, static_cast<size_t>(width));
    shown.resize(static_cast<size_t>(width), ' ');
    sc.print(shown);
    sc.set_background(colour::black);
  };
  at(sc, 21, 3, colour::brown, "INDICATIVO ");
  field(14, kCallFieldCols, v.call, v.field == 0);
  at(sc, 21, 31, colour::brown, "NUMERO ");
  field(38, kNumberFieldCols, v.number, v.field == 1);
  at(sc, 21, 47, colour::brown, "ENVIADO 5NN");
  blank_row(sc, 22);
  at(sc, 22, 3, colour::light_green, v.status.substr(0, 76));
  // With 13 characters typed and the cursor after them, the call gives 14 + 12 = column 26, the
  // last of its field, instead of the column beyond.
  const int col = v.field == 0 ? 14 + std::min(v.cursor, kCallFieldCols - 1)
                               : 38 + std::min(v.cursor, kNumberFieldCols - 1);
  // Comes last, since the prints above move the cursor.
  sc.locate(21, col);
  sc.set_cursor_visible(true);
}

void draw_contest_log(Screen& sc, const std::vector<LoggedQso>& log) {
  // With 20 QSOs first is 6 and the rows show numbers 7 to 20. The comparison keeps the unsigned
  // subtraction from wrapping when the log is short.
  const size_t first = log.size() > kContestLogRows ? log.size() - kContestLogRows : 0;
  for (int i = 0; i < kContestLogRows; ++i) {
    const int row = 5 + i;
    blank_row(sc, row);
    const size_t k = first + static_cast<size_t>(i);
    if (k >= log.size()) continue;
    const LoggedQso& q = log[k];
    at(sc, row, 3, colour::green,
       format_text("%3zu  %s  %-13s  %-6s   5NN %03d", k + 1, hh_mm(q.when).c_str(), q.call.c_str(),
                   q.number.c_str(), q.serial_sent));
  }
}

void draw_score_screen(Screen& sc, const ScoreFacts& f) {
  box(sc, {3, 27});
  title(sc, "RESULTADO DEL CONCURSO");
  at(sc, 2, 3, colour::light_green,
     "PUNTOS: UNO POR QSO BIEN COPIADO; MULTIPLICADORES: PREFIJOS WPX");
  const ContestScore& s = f.score;
  int row = 4;
  const auto line = [&](const std::string& label, const std::string& value) {
    label_value(sc, row++, 4, format_text("%-22s", label.c_str()), value);
  };
  line("QSO ANOTADOS", std::to_string(s.qsos));
  line("BIEN COPIADOS", std::to_string(s.right));
  line("CON ERRORES", std::to_string(s.wrong));
  line("PUNTOS", std::to_string(s.points));
  line("MULTIPLICADORES", std::to_string(s.multipliers));
  line("PUNTUACION", format_text("%d X %d = %d", s.points, s.multipliers, s.score()));
  line("MEJOR RITMO", format_text("%d QSO POR HORA (10 MINUTOS)", s.best_rate));
  ++row;
  if (f.wrong.empty()) {
    at(sc, row++, 4, colour::light_green, "NINGUN QSO CON ERRORES");
  } else {
    at(sc, row++, 4, colour::brown, "ERRORES: ANOTADO              ENVIADO");
    // The seven lines, a gap and the heading leave row at 13, so room is 9: errors take rows 13 to
    // 21 and the count of the rest goes on row 22, clear of the callers at row 24. Twelve errors
    // end in "Y 3 MAS".
    const size_t room = static_cast<size_t>(std::max(0, 23 - row - 1));
    for (size_t i = 0; i < f.wrong.size() && i < room; ++i) {
      const LoggedQso& q = f.wrong[i];
      const std::string sent = q.true_call.empty()
                                   ? std::string("NINGUNA ESTACION")
                                   : format_text("%-13s %d", q.true_call.c_str(), q.true_number);
      at(sc, row++, 4, colour::light_red,
         format_text("  %3d %-13s %-6s   %s", q.serial_sent, q.call.c_str(), q.number.c_str(),
                     sent.c_str()));
    }
    if (f.wrong.size() > room)
      at(sc, row++, 4, colour::light_red, format_text("  Y %zu MAS", f.wrong.size() - room));
  }
  if (!f.unworked.empty() && row < 25) {
    std::string calls;
    // A call that would bring the text to 70 characters is passed over, but the loop goes on, so a
    // shorter one after it may still fit.
    for (const std::string& c : f.unworked)
      if (calls.size() + c.size() + 1 < 70) calls += c + " ";
    at(sc, 24, 4, colour::brown, "LLAMARON SIN QSO:");
    at(sc, 25, 4, colour::light_cyan, calls);
  }
  at(sc, 28, 3, colour::light_grey, f.cabrillo_line.substr(0, 76));
  if (!f.history_line.empty()) at(sc, 29, 3, colour::light_red, f.history_line.substr(0, 76));
  at(sc, 26, 3, colour::white, "DIGITE UNA TECLA PARA TERMINAR");
  sc.set_cursor_visible(false);
}

}  // namespace kv
