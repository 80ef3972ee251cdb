/*
 * The menu loop draws the screen, waits for a key with the clock running, and hands the session to
 * the chosen option. Options share that one session, so a speed or memory changed in one is there
 * for the next and for saving. Restart and leave only return a result, and the caller does the
 * reloading. The tone and pile-up speed of the settings file must be copied into TransmitSession
 * before the menu is first drawn.
 */
#include "transmit/transmit_menu.h"

#include "core/menu_frame.h"
#include "core/settings_file.h"
#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "transmit/idle_poll.h"
#include "transmit/keyboard_sending.h"
#include "transmit/memory_editor.h"
#include "transmit/text_file_sending.h"

namespace kv {

namespace {

constexpr uint8_t kBlock = cp437_byte(U'■');
// 73 characters, on row 29 inside the frame.
constexpr char kBanner[] =
    "  KV39: EMISION DE CW AL TRX DESDE EL TECLADO, MEMORIAS F1 A F8 Y TEXTOS ";

void draw_menu(TransmitSession& t) {
  Session& s = t.session;
  Screen& sc = s.screen();
  // This overwrites the tone read from the file, which from here on survives only in
  // saved_tone_hz.
  s.settings.tone_hz = kTransmitToneHz;
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_colour(colour::brown);
  sc.clear();
  draw_menu_frame(sc, kBlock, colour::brown, colour::light_cyan, kBanner);
  sc.locate(2, 22);
  sc.set_colour(colour::light_cyan);
  sc.print("MODULO DE TRANSMISION DE CW CON PC Y TRX");
  sc.locate(2, 67);
  sc.set_colour(colour::green);
  sc.print("»"_cp437);
  static const char* const kOptions[] = {
      "<E> EMITIR DESDE EL TECLADO AL TRX.", "<G> GRABAR LAS MEMORIAS EN EL DISCO",
      "<M> MEMORIAS PROGRAMABLES (GESTION)", "<R> RECUPERAR LAS MEMORIAS DE DISCO",
      "<S> SALIR AL MENU PRINCIPAL DE KV37", "<T> TRANSMITIR UN TEXTO EN CW A TRX"};
  sc.set_colour(colour::green);
  int row = 7;
  for (const char* option : kOptions) {
    sc.locate(row, 24);
    sc.print(option);
    row += 2;
  }
  sc.locate(20, 24);
  sc.set_colour(colour::brown);
  sc.print("VELOCIDAD ACTUAL de TRABAJO> ");
  sc.set_colour(colour::light_cyan);
  // The speed is worked out from the dot length at each drawing, so a change made under E shows on
  // return: a dot of 20.95 / 11 ticks gives 11.
  sc.print_picture("##", text_speed(s.settings.dot_ticks));
  sc.print(" WPM");
  sc.locate(23, 7);
  sc.print("PARA CAMBIAR VELOCIDAD EN EMISION DE TEXTOS DIGITE: <E> Y ALLI + o -");
  sc.locate(24, 7);
  sc.print("SI DESEA PRUEBE DIGITANDO ALGUNA TECLA, SALGA Y VUELVA A FUNCION <T>");
  // Typed letters must come in upper case, because the function keys deliver the lower-case
  // letters j to u.
  s.console.set_caps_lock(true);
}

// Fills columns 1-16 and 70-80 of row 2 and leaves the title between them alone, so it can run
// every second without a full redraw.
void draw_clock(Session& s, const std::string& date) {
  Screen& sc = s.screen();
  sc.locate(2, 1);
  sc.set_colour(colour::brown);
  sc.print("■■ "_cp437);
  sc.set_colour(colour::green);
  sc.print(date + "  «"_cp437);
  sc.locate(2, 70);
  sc.print(s.console.time_text());
  sc.set_colour(colour::brown);
  sc.print(" ■■"_cp437);
}

}  // namespace

TransmitSession::TransmitSession(Console& console) : session(console, transmission_table()) {
  session.escape_cuts_sound = true;
}

void save_transmit_settings(TransmitSession& t) {
  // Work on a copy: the live session must go on at 500 Hz. With 800 in the file, 800 is written
  // and 500 stays in use. The bell comes last, so a save that throws gives no bell.
  PracticeSettings out = t.session.settings;
  out.tone_hz = t.saved_tone_hz;
  out.pileup_min_speed = t.saved_pileup_min_speed;
  save_settings(t.session.console.platform().files, out, t.session.folder);
  t.session.console.bell();
}

MenuResult transmit_menu(TransmitSession& t) {
  Session& s = t.session;
  for (;;) {
    const std::string date = s.console.date_text();  // the clock keeps only the time running
    draw_menu(t);
    bool redraw = false;
    while (!redraw) {
      const std::string key = upper_ascii(poll_idle_key(s));
      draw_clock(s, date);
      // Waiting takes the next key early; a key already taken is acted on
      // at once, so nothing typed after S is swallowed before kv37 reads it.
      if (key.empty()) {
        // The key is put back for poll_idle_key to deliver on the next pass, after the clock has
        // been drawn again.
        s.console.unread(s.console.poll_key_until_next_second());
        continue;
      }
      if (key == "E") {
        keyboard_sending(s);
      } else if (key == "G") {
        save_transmit_settings(t);
      } else if (key == "M") {
        edit_memories(s);
      } else if (key == "R") {
        // Nothing is saved first, so memories and speed changed since the last G are lost when the
        // caller reloads the file.
        return MenuResult::restart;
      } else if (key == "S") {
        return MenuResult::leave;
      } else if (key == "T") {
        send_text_file(s);
      } else {
        // Stays in the inner loop, so a key without an option does not redraw the screen.
        continue;
      }
      redraw = true;
    }
  }
}

}  // namespace kv
