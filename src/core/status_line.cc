/*
 * Draws a one-row footer and the page pause that overwrites it. Both find their row through row_of
 * and move the screen's cursor and colour, so a caller must set its own position before it prints
 * again. After a pause the footer has to be drawn anew.
 */
#include "core/status_line.h"

#include <string>

#include "platform/cp437.h"

namespace kv {

namespace {
const std::string kSquare = "■"_cp437;
int row_of(StatusRow r) {
  return r == StatusRow::row30 ? 30 : 60;
}
}  // namespace

void show_status_line(Session& s, StatusRow row) {
  Screen& sc = s.screen();
  const bool wide = row == StatusRow::row30;
  const int label = wide ? 6 : s.status_colour;
  sc.locate(row_of(row), 7);
  sc.set_colour(label);
  sc.print("Tono>");
  sc.set_colour(colour::light_cyan);
  // The picture pads on the left, so later text keeps its column: 800 prints as " 800 ", 1600 as
  // "1600 ".
  sc.print_picture("#### ", s.settings.tone_hz);
  sc.set_colour(label);
  sc.print("Hz ");
  sc.set_colour(colour::green);
  sc.print(kSquare);
  sc.set_colour(label);
  sc.print(wide ? " Vel. > " : " Vel.>");
  sc.set_colour(colour::light_cyan);
  sc.print_picture("## ", text_speed(s.settings.dot_ticks));
  sc.set_colour(label);
  sc.print("PPM");
  sc.set_colour(colour::green);
  sc.print(" " + kSquare + " PRODUCCION Q0XYZ " + kSquare + " <ESCAPE> TERMINA");
  if (!wide) sc.set_colour(s.status_colour);
}

void pause_page(Session& s, StatusRow row) {
  Screen& sc = s.screen();
  const int r = row_of(row);
  sc.set_colour(colour::light_cyan);
  sc.locate(r, 1);
  sc.print(std::string(79, ' '));
  const float pause = s.settings.page_pause;
  if (pause > 0) {
    sc.locate(r, 31);
    sc.print("PAUSA DE");
    // print_number puts the blanks around the figure: 5 gives "PAUSA DE 5 SEGUNDOS".
    sc.print_number(pause);
    sc.print("SEGUNDOS");
    s.console.wait_seconds_or_key(pause);
  } else if (pause == 0) {
    sc.locate(r, 13);
    sc.print("SECUENCIA EN PAUSA INFINITA, DIGITE UNA TECLA PARA SEGUIR");
    s.console.wait_seconds_or_key(0);
  }
  // Below 0 (only from a damaged settings file): no text and no wait.
}

}  // namespace kv
