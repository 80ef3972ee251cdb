#include "transmit/send_screen.h"

#include <string>
#include <utility>

#include "morse/sounder.h"
#include "platform/cp437.h"
#include "transmit/idle_poll.h"

namespace kv {

namespace {

constexpr uint8_t kDoubleRule = cp437_byte(U'═');
constexpr uint8_t kSingleRule = cp437_byte(U'─');

void rule(Screen& sc, uint8_t ch, int colour) {
  sc.set_colour(colour);
  sc.print_repeat(ch, Screen::kCols);
  sc.newline();
}

// A key name in colour 11, its meaning in colour 6, then a line end.
void key_row(Screen& sc, const std::string& key, const std::string& text) {
  sc.set_colour(colour::light_cyan);
  sc.print(key);
  sc.set_colour(colour::brown);
  sc.print(text);
  sc.newline();
}

void change_speed(Session& s, float step_wpm) {
  Screen& sc = s.screen();
  const int row = sc.row(), col = sc.col();
  set_working_speed(s, s.settings.pileup_min_speed + step_wpm);
  tell_speed(s);
  draw_send_status_line(s);
  sc.set_colour(colour::green);
  sc.locate(row, col);
}

}  // namespace

void set_working_speed(Session& s, float speed_wpm) {
  if (!(speed_wpm >= 4.0f)) speed_wpm = 4.0f;
  if (speed_wpm > 99.0f) speed_wpm = 99.0f;
  s.settings.pileup_min_speed = speed_wpm;
  dot_for_speed(s.settings, speed_wpm);
}

void draw_send_status_line(Session& s) {
  Screen& sc = s.screen();
  sc.locate(kStatusTopRow, 1);
  sc.set_colour(colour::green);
  sc.print_repeat(kSingleRule, Screen::kCols);
  sc.set_colour(s.status_colour);
  sc.print("Velocidad> ");
  sc.set_colour(colour::light_cyan);
  sc.print_picture("## ", text_speed(s.settings.dot_ticks));
  sc.set_colour(s.status_colour);
  sc.print("WPM");
  sc.print(" ■ PRODUCCION Q0XYZ ■ DIGITAR <ESCAPE> PARA TERMINAR LA EMISION"_cp437);
  sc.set_colour(colour::green);
  // Row 59 is filled without a line end, so the grid does not scroll.
  sc.print_repeat(kSingleRule, Screen::kCols);
}

void speed_up(Session& s) {
  change_speed(s, 1.0f);
}
void speed_down(Session& s) {
  change_speed(s, -1.0f);
}

void build_send_screen(Session& s) {
  dot_gap(s);
  Screen& sc = s.screen();
  sc.set_mode(ScreenMode::graphics_80x60);
  sc.clear();
  rule(sc, kDoubleRule, 6);
  sc.set_colour(colour::light_cyan);
  sc.print("LOS CARACTERES ESPECIALES, Y MEMORIAS SE ACTIVAN DIGITANDO TECLAS DE FUNCIONES");
  sc.newline();
  rule(sc, kDoubleRule, 6);
  // A memory longer than its row (only from a hand-edited file) shows as much
  // as fits, so the rows below keep their places; it is still sent whole.
  for (int n = 1; n <= 8; ++n) {
    const std::string& text = s.settings.memories[static_cast<size_t>(n - 1)];
    key_row(sc, " F" + std::to_string(n) + ">", text.substr(0, Screen::kCols - 4));
  }
  key_row(sc, " F9>", "AR - Fin de mensaje");
  key_row(sc, "F10>", "KN - Cambio");
  key_row(sc, "F11>", "SK - Final de transmisión"_cp437);
  key_row(sc, "F12>", "BT - Doble guión"_cp437);
  rule(sc, kSingleRule, 2);
  // Row 17: the keys of sending and what they do, exactly 80 columns.
  const std::pair<int, const char*> hints[] = {
      {11, "->"},        {6, "VELOCIDAD "},
      {11, " +>"},       {6, "VELOCIDAD"},
      {11, "  ENTER>"},  {6, "Guión"_cp437},
      {11, "  ESCAPE>"}, {6, " Cortar emisión de Memoria o Salir"_cp437}};
  for (const auto& [colour, text] : hints) {
    sc.set_colour(colour);
    sc.print(text);
  }
  sc.newline();
  rule(sc, kSingleRule, 2);
  s.status_colour = colour::brown;
  draw_send_status_line(s);
  sc.locate(19, 1);
}

}  // namespace kv
