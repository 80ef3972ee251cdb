#include "shell/main_menu.h"

#include <string_view>

#include "shell/configure.h"
#include "core/menu_frame.h"
#include "core/settings_file.h"

namespace kv {

namespace {

constexpr uint8_t kBlock = 0xDB;  // full block

const char* const kOptions[10] = {
    "<A> PRACTICAR CON SERIES ALEATORIAS",
    "<C> CONFIGURAR TODOS LOS PARAMETROS",
    ("<D> PRACTICA DE SE\xA5"
     "ALES DISTINTIVAS"),
    "<E> EMISION DE CW A TRX DESDE TECLA",
    "<G> GRABAR LOS  PARAMETROS EN DISCO",
    "<H> HELP - (COMENTARIOS SOBRE KV37)",
    "<P> ESCUCHA PAISES CIUDADES NOMBRES",
    "<Q> PRACTICAR OYENDO QSOs Y PILE UP",
    "<R> RECUPERAR  PARAMETROS DEL DISCO",
    "<S> SALIR DEL SUBPROGRAMA Y TERMINA",
};

const std::string_view kDedication =
    "DEDICADO A QUIENES APRENDEN CW Y MANTIENEN VIVA LA TELEGRAFIA EN EL AIRE";
// Exactly the 73 columns of the banner row.
const std::string_view kCredit =
    "KV37 - ESCUCHA Y EMISION DE CW PARA RADIOAFICIONADOS - 73 Y BUEN DX Q0XYZ";

void call(const std::function<void(Session&)>& drill, Session& s) {
  if (drill) drill(s);
}

void refresh_clock(Session& s, const std::string& date) {
  Screen& sc = s.screen();
  const std::string side(2, static_cast<char>(kBlock));
  sc.locate(2, 1);
  sc.set_colour(9);
  sc.print(side + " ");
  sc.set_colour(15);
  sc.print("  \xAE" + date);
  sc.locate(2, 70);
  sc.print(s.console.time_text());
  sc.set_colour(9);
  sc.print(" " + side);
}

// A short message on row 12 of whatever screen is up, read until a key.
void tell_and_wait(Session& s, const std::string& line) {
  Screen& sc = s.screen();
  sc.set_colour(12);
  sc.locate(12, 1);
  sc.print(std::string(80, ' '));
  sc.locate(12, 1);
  sc.print(line.substr(0, 79));
  sc.set_colour(15);
  sc.locate(14, 1);
  sc.print("DIGITE UNA TECLA PARA VOLVER AL MENU");
  s.console.wait_key();
}

std::string upper_name(const std::string& program) {
  return upper_ascii(program);
}

}  // namespace

void draw_main_menu(Session& s) {
  Screen& sc = s.screen();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_background(0);
  sc.set_colour(9);
  sc.clear();
  draw_menu_frame(sc, kBlock, 9, 14, kCredit);
  sc.set_colour(12);
  sc.locate(2, 19);
  sc.print("MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE");
  sc.set_colour(15);
  sc.locate(2, 67);
  sc.print("\xAF");
  sc.set_colour(10);
  for (int i = 0; i < 10; ++i) {
    sc.locate(6 + 2 * i, 24);
    sc.print(kOptions[i]);
  }
  sc.set_colour(12);
  sc.locate(26, 6);
  sc.print(kDedication);
  s.console.set_caps_lock(true);
}

void run_sibling(Session& s, const std::string& program) {
  std::string error;
  const int status = s.console.run_child(program, {}, error);
  if (status < 0) {
    tell_and_wait(s, "NO SE PUDO INICIAR " + upper_name(program) + ": " + error);
  } else if (status > 0) {
    tell_and_wait(
        s, upper_name(program) + " TERMINO CON ERROR (ESTADO " + std::to_string(status) + ")");
  }
}

MenuExit main_menu(Session& s, const PracticeDrills& drills) {
  std::string date;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      date = s.console.date_text();
      draw_main_menu(s);
      // The clock is up with the menu, not only after the first wait.
      refresh_clock(s, date);
      redraw = false;
    }
    const std::string key = upper_ascii(s.console.poll_key_until_next_second());
    refresh_clock(s, date);
    if (key.size() != 1) continue;
    redraw = true;
    switch (key[0]) {
      case 'A':
        call(drills.random_series, s);
        break;
      case 'C':
        configure(s);
        break;
      case 'D':
        call(drills.callsigns, s);
        break;
      case 'E':
        run_sibling(s, "kv39");
        break;
      case 'G':
        save_settings(s.settings, s.folder);
        s.console.bell();
        break;
      case 'H':
        s.screen().set_mode(ScreenMode::text_80x25);
        run_sibling(s, "kv37hlp");
        break;
      case 'P':
        call(drills.word_listening, s);
        break;
      case 'Q':
        call(drills.qso, s);
        break;
      case 'R':
        s.console.bell();
        return MenuExit::restart;
      case 'S':
        return MenuExit::end;
      default:
        redraw = false;  // not a choice: ignored without a sound
    }
  }
}

}  // namespace kv
