/*
 * Runs the three echo drills: an item is drawn, sounded in Morse and handed to an EchoRound, which
 * reads what is keyed back, marks it and may sound it again. The page loops choose the slot for
 * the item and pass a sounding function with it; a false from that function comes back through the
 * round as Escape and ends the loop. The screen is opened before the round is built, and finish
 * follows once the loop has returned. With a null key the copy drill runs instead, before the
 * session is touched.
 */
#include "drills/echo_drills.h"

#include <string>

#include "core/status_line.h"
#include "drills/callsign_drill.h"
#include "drills/copy_drills.h"
#include "drills/drill_items.h"
#include "drills/drill_keys.h"
#include "drills/echo_round.h"
#include "drills/random_series.h"
#include "drills/slot_page.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "vocabulary/callsign.h"

namespace kv {

namespace {

constexpr CopyItemKind with_echo_hint(CopyItemKind kind) {
  kind.hint = kEchoHint;
  return kind;
}
constexpr CopyItemKind kSeries = [] {
  CopyItemKind kind = with_echo_hint(kSeriesItems);
  kind.max_copy = SeriesPage::kGroupLength;  // the group sent back, no more
  return kind;
}();
constexpr CopyItemKind kCallsigns = with_echo_hint(kCallsignItems);
constexpr CopyItemKind kWords = with_echo_hint(kWordItems);

// Sounds `item` as the copy drills do, blanks as word gaps, then the gap that
// ends it. False on Escape.
bool sound_item(Session& s, IdlePacer& pacer, const std::string& item, float end_gap_ticks) {
  // Escape is looked for before each character, so a long item stops between two characters and
  // not only at its end.
  for (char c : item) {
    pacer.pace();
    if (escape_pressed(s)) return false;
    if (c == ' ') send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    sound_morse_char(s, std::string_view(&c, 1));
  }
  send_gap(s, end_gap_ticks);
  return true;
}

void page_top(Session& s, EchoRound& round) {
  show_status_line(s, StatusRow::row30);
  round.show_score();
}

// Returns on Escape.
void series_items(Session& s, EchoRound& round) {
  const std::string_view set = series_set(s.settings.series_group);
  SeriesPage page;
  page_top(s, round);
  IdlePacer pacer(s);
  for (;;) {
    std::string item;
    // A drawn code that the table lacks adds nothing, so the item can be shorter than
    // kGroupLength, or empty when the set is empty. A false from the draw ends the drill before
    // the unfinished group sounds.
    for (int i = 0; i < SeriesPage::kGroupLength; ++i) {
      pacer.pace();
      if (!draw_series_code(s, s.series_code)) return;
      const std::string c(1, static_cast<char>(s.series_code));
      if (!set.empty() && s.table->find(c) != nullptr) item += c;
    }
    // Captures by reference: a second try calls it again for the same item, and the end gap is
    // worked out then, from the speed in force after the first answer.
    const auto sound = [&] {
      return sound_item(s, pacer, item, s.settings.dot_ticks * s.settings.word_pause);
    };
    if (!round.run_item(item, page.row(s), page.column(), sound)) return;
    // False means the page still has room and the next item follows directly; Escape is checked
    // once more only when a page is full.
    if (!page.advance(s)) continue;
    if (escape_pressed(s)) return;
    page.new_page(s);
    page_top(s, round);
  }
}

// The slot drills (D and P): `draw` makes the next item, which ends with a
// word pause of dots or (dash_end) of dashes. Returns on Escape.
template <typename Draw>
void slot_items(Session& s, EchoRound& round, SlotPage page, bool dash_end, Draw draw) {
  IdlePacer pacer(s);
  page_top(s, round);
  for (;;) {
    // Drawn once for each slot, outside the sounding function, so that a repeat after a miss
    // sounds the same item.
    const std::string item = draw();
    show_status_line(s, StatusRow::row30);
    const auto sound = [&] {
      const PracticeSettings& st = s.settings;
      return sound_item(s, pacer, item, (dash_end ? st.dash_ticks : st.dot_ticks) * st.word_pause);
    };
    if (!round.run_item(item, page.row(), page.column(), sound)) return;
    if (!page.advance(s)) continue;
    if (escape_pressed(s)) return;
    s.screen().set_colour(kDrillColour);
    round.show_score();
  }
}

}  // namespace

std::string echo_without_key_notice() {
  return "KV_COPY=eco necesita KV_PADDLE: A, D y P siguen con la practica de copia.";
}

void run_random_series_echo(Session& s, const CopyPractice& practice, KeyedInput* key) {
  if (key == nullptr) return run_random_series_copy(s, practice);
  s.page_line = 1;
  open_drill_screen(s);
  EchoRound round(s, practice, kSeries, *key);
  series_items(s, round);
  round.finish();
}

void run_callsign_drill_echo(Session& s, const CopyPractice& practice, KeyedInput* key) {
  if (key == nullptr) return run_callsign_drill_copy(s, practice);
  open_drill_screen(s);
  EchoRound round(s, practice, kCallsigns, *key);
  slot_items(s, round, callsign_page(), false, [&] {
    draw_callsign_voice(s);
    return make_callsign(s);
  });
  round.finish();
}

void run_word_listening_echo(Session& s, const CopyPractice& practice, KeyedInput* key) {
  if (key == nullptr) return run_word_listening_copy(s, practice);
  open_drill_screen(s);
  EchoRound round(s, practice, kWords, *key);
  // The answer must equal the item exactly, so the word is put in capitals before it is sounded
  // and compared.
  slot_items(s, round, word_page(), true, [&] { return upper_ascii(draw_listening_word(s)); });
  round.finish();
}

}  // namespace kv
