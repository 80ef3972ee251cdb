/*
 * Draws the menu and loops on the keyboard, turning one letter into a drill, the configuration, a
 * save, a child program or a way out. main_menu draws when its redraw flag is set, then polls,
 * rewrites the clock and dispatches; a choice raises the flag again, because what ran may have
 * changed the screen. Drills, settings and console are reached through the one Session. R and S
 * only return a MenuExit, which the caller acts on.
 */
#include "shell/main_menu.h"

#include <string_view>

#include "core/menu_frame.h"
#include "core/settings_file.h"
#include "platform/cp437.h"
#include "shell/configure.h"

namespace kv {

namespace {

constexpr uint8_t kBlock = cp437_byte(U'█');

// Shown top to bottom in this order. The letters are plain text here, so a changed one also needs
// its case in main_menu.
const char* const kOptions[10] = {
    "<A> PRACTICAR CON SERIES ALEATORIAS",         "<C> CONFIGURAR TODOS LOS PARAMETROS",
    ("<D> PRACTICA DE SEÑALES DISTINTIVAS"_cp437), "<E> EMISION DE CW A TRX DESDE TECLA",
    "<G> GRABAR LOS  PARAMETROS EN DISCO",         "<H> HELP - (COMENTARIOS SOBRE KV37)",
    "<P> ESCUCHA PAISES CIUDADES NOMBRES",         "<Q> PRACTICAR OYENDO QSOs Y PILE UP",
    "<R> RECUPERAR  PARAMETROS DEL DISCO",         "<S> SALIR DEL SUBPROGRAMA Y TERMINA",
};

const std::string_view kDedication =
    "DEDICADO A QUIENES APRENDEN CW Y MANTIENEN VIVA LA TELEGRAFIA EN EL AIRE";
// Exactly the 73 columns of the banner row.
const std::string_view kCredit =
    "KV37 - ESCUCHA Y EMISION DE CW PARA RADIOAFICIONADOS - 73 Y BUEN DX Q0XYZ";

void call(const std::function<void(Session&)>& drill, Session& s) {
  // Calling an empty std::function would throw, so an unset slot simply falls back to the menu.
  if (drill) drill(s);
}

// Writes only columns 1 to 16 and 70 to 80, so the title between them survives. The time is read
// afresh, while the date is whatever the caller kept.
void refresh_clock(Session& s, const std::string& date) {
  Screen& sc = s.screen();
  const std::string side(2, static_cast<char>(kBlock));
  sc.locate(2, 1);
  sc.set_colour(colour::light_blue);
  sc.print(side + " ");
  sc.set_colour(colour::white);
  sc.print("  «"_cp437 + date);
  sc.locate(2, 70);
  sc.print(s.console.time_text());
  sc.set_colour(colour::light_blue);
  sc.print(" " + side);
}

// Writes `text` on `row`, blanking the rest of the row first.
void cleared_row(Screen& sc, int row, const std::string& text) {
  sc.locate(row, 1);
  sc.print(std::string(80, ' '));
  sc.locate(row, 1);
  sc.print(text.substr(0, 79));
}

// The first line a child wrote on its error output, as CP437: the failure
// itself; what follows it explains.
std::string reason_line(const std::string& raw) {
  std::string text = text_to_cp437(raw);
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return {};
  // With no line end after the text, find_first_of gives npos and substr stops at the end. "\n
  // Disco lleno\r\nmas" yields "Disco lleno".
  text = text.substr(from, text.find_first_of("\r\n", from) - from);
  // The cast matters: where char is signed, CP437 bytes from 0x80 up would be negative and become
  // blanks too.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return text;
}

// A short message on row 12 of whatever screen is up, with the child's own
// reason below it, read until a key. Rows 12 to 14 hold nothing else.
void tell_and_wait(Session& s, const std::string& line, const std::string& reason = "") {
  Screen& sc = s.screen();
  sc.set_colour(colour::light_red);
  cleared_row(sc, 12, line);
  cleared_row(sc, 13, reason_line(reason));
  sc.set_colour(colour::white);
  cleared_row(sc, 14, "DIGITE UNA TECLA PARA VOLVER AL MENU");
  s.console.wait_key();
}

std::string upper_name(const std::string& program) {
  return upper_ascii(program);
}

}  // namespace

void draw_main_menu(Session& s) {
  Screen& sc = s.screen();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_background(colour::black);
  sc.set_colour(colour::light_blue);
  sc.clear();
  draw_menu_frame(sc, kBlock, colour::light_blue, colour::yellow, kCredit);
  sc.set_colour(colour::light_red);
  sc.locate(2, 19);
  sc.print("MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE");
  sc.set_colour(colour::white);
  sc.locate(2, 67);
  sc.print("»"_cp437);
  sc.set_colour(colour::light_green);
  for (int i = 0; i < 10; ++i) {
    sc.locate(6 + 2 * i, 24);
    sc.print(kOptions[i]);
  }
  sc.set_colour(colour::light_red);
  sc.locate(26, 6);
  sc.print(kDedication);
  s.console.set_caps_lock(true);
}

void run_sibling(Session& s, const std::string& program) {
  std::string error;
  // A negative status means no start, with the cause in error; a positive one is the child's exit
  // status; zero returns without a message.
  const int status = s.console.run_child(program, {}, error);
  if (status < 0) {
    tell_and_wait(s, "NO SE PUDO INICIAR " + upper_name(program) + ": " + error);
  } else if (status > 0) {
    tell_and_wait(
        s, upper_name(program) + " TERMINO CON ERROR (ESTADO " + std::to_string(status) + ")",
        error);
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
    // Anything but exactly one byte loops with redraw still false, so only the clock changes.
    if (key.size() != 1) continue;
    // Set before the switch so that a choice, even one with an empty slot, gets a fresh menu and
    // date.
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
        // A save that throws leaves here before the bell, so the bell means the save returned.
        save_settings(s.console.platform().files, s.settings, s.folder);
        s.console.bell();
        break;
      case 'H':
        // Switched before the child starts; the redraw afterwards brings the graphics mode back.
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
