/*
 * Runs a loop that lists the memories, takes one key at a time and changes the session's settings
 * in place. A digit opens a prompt below the list, which is then redrawn from the settings, so the
 * screen shows what was stored. Enter is the only way out.
 */
#include "transmit/memory_editor.h"

#include <string>

#include "transmit/idle_poll.h"

namespace kv {

namespace {

void draw_memories(Session& s) {
  Screen& sc = s.screen();
  sc.set_colour(colour::light_cyan);
  sc.clear();
  sc.locate(1, 26);
  sc.print("CONTENIDO ACTUAL DE LAS MEMORIAS");
  sc.locate(2, 26);
  sc.print("--------------------------------");
  sc.newline();
  for (size_t n = 0; n < 8; ++n) {
    sc.newline();
    sc.set_colour(colour::green);
    sc.print("MEMORIA " + std::to_string(n + 1) + ">");
    sc.set_colour(colour::brown);
    // The label takes ten columns, so a text of 70 characters ends exactly at column 80.
    sc.print(s.settings.memories[n]);
    sc.newline();
  }
  sc.set_colour(colour::light_cyan);
  sc.locate(30, 7);
  sc.print("DIGITE EL NUMERO PARA INGRESAR NUEVO CONTENIDO O <ENTER> PARA SALIR");
  sc.set_colour(colour::green);
}

void enter_memory(Session& s, size_t index) {
  Screen& sc = s.screen();
  const std::string kept = s.settings.memories[index];
  // Row 20 is clear of the list, whose last memory stands on row 18.
  sc.locate(20, 1);
  sc.set_colour(index == 7 ? 11 : 2);
  std::string text =
      s.console.read_line("INGRESAR MEMORIA " + std::to_string(index + 1) + ">", kMemoryMaxChars);
  if (text.empty()) text = kept;  // a memory cannot be emptied here
  if (text.size() > kMemoryMaxChars) text.resize(kMemoryMaxChars);
  s.settings.memories[index] = text;
}

}  // namespace

void edit_memories(Session& s) {
  dot_gap(s);
  draw_memories(s);
  for (;;) {
    const std::string key = upper_ascii(poll_idle_key(s));
    s.screen().locate(20, 1);
    if (key.empty()) {
      wait_for_key(s);
      continue;
    }
    // The length test keeps a longer key string from matching by its first character; '3' gives
    // index 2.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '8') {
      enter_memory(s, static_cast<size_t>(key[0] - '1'));
      draw_memories(s);
    } else if (key == std::string(1, kEnter)) {
      return;
    }
  }
}

}  // namespace kv
