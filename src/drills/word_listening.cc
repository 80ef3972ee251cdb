/*
 * Draws random vocabulary entries, some spelled backwards, and sounds each one character by
 * character from its slot on the page, until Escape is read.
 */
#include "drills/word_listening.h"

#include <algorithm>
#include <string_view>

#include "core/status_line.h"
#include "drills/drill_keys.h"
#include "drills/slot_page.h"
#include "morse/sounder.h"
#include "platform/console.h"
#include "vocabulary/vocabulary.h"

namespace kv {

namespace {
// Slots start at columns 1, 21, 41 and 61.
constexpr int kSlots = 4;
constexpr int kSlotWidth = 20;
}  // namespace

std::string draw_listening_word(Session& s) {
  s.seed_random();
  // Source and reversal are drawn before the row: another order would give different words for the
  // same generator state.
  const int source = s.rng.uniform(0, 1);
  const int reversed = s.rng.uniform(0, 1);
  std::string word(source == 0 ? prefix_entry(s.rng.uniform(1, kPrefixRows)).place
                               : word_entry(s.rng.uniform(1, kWordRows)));
  if (reversed == 1) std::reverse(word.begin(), word.end());
  return word;
}

void run_word_listening(Session& s) {
  Screen& sc = s.screen();
  sc.clear();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_colour(colour::green);
  sc.clear();
  IdlePacer pacer(s);
  SlotPage page(kSlots, kSlotWidth);
  for (;;) {
    const std::string word = draw_listening_word(s);
    show_status_line(s, StatusRow::row30);
    sc.locate(page.row(), page.column());
    for (char c : upper_ascii(word)) {
      pacer.pace();
      // Returning here leaves out the gap that ends a word.
      if (escape_pressed(s)) return;
      if (c == ' ') {
        sc.print(" ");
        send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
      }
      send_morse_char(s, std::string_view(&c, 1));
    }
    send_gap(s, s.settings.dash_ticks * s.settings.word_pause);
    // On true the screen has just been cleared, so the colour is set again before the next word.
    if (page.advance(s)) sc.set_colour(colour::green);
  }
}

}  // namespace kv
