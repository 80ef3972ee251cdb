/*
 * Sounds groups, callsigns or words one at a time and has the student's copy of each marked before
 * the next. Each run function opens the screen, builds a CopyRound and gives it to an item loop,
 * which returns on Escape; finish() then closes the round. Within a loop the order is start_item,
 * the characters, the closing gap, finish_item, then the page advance.
 */
#include "drills/copy_drills.h"

#include "copy/review.h"
#include "core/status_line.h"
#include "drills/callsign_drill.h"
#include "drills/copy_round.h"
#include "drills/drill_items.h"
#include "drills/drill_keys.h"
#include "drills/random_series.h"
#include "drills/slot_page.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "vocabulary/callsign.h"

namespace kv {

namespace {

// The key that ends a page pause is dropped, so that it cannot end or start
// the next copy; Escape still ends the drill.
bool escape_after_pause(Session& s) {
  return escape_pressed(s);
}

// Needed at the start and again after each page pause, because the pause text overwrites the
// status line.
void series_page(Session& s, CopyRound& round) {
  show_status_line(s, StatusRow::row30);
  round.show_score();
}

// Returns on Escape.
void series_items(Session& s, CopyRound& round, const SeriesDraw& draw) {
  // The draw's Escape checks go through the round, so that keys typed while a group sounds can
  // join the copy; escape_pressed would drop them.
  const auto escape = [&round](Session&) { return round.escape_typed(); };
  SeriesPage page;
  series_page(s, round);
  IdlePacer pacer(s);
  for (;;) {
    round.start_item(page.row(s), page.column());
    std::string item;
    for (int i = 0; i < SeriesPage::kGroupLength; ++i) {
      pacer.pace();
      if (!draw(s, escape)) return;
      const std::string c(1, static_cast<char>(s.series_code));
      // A code missing from the table stays out of the item, so a group can be marked on fewer
      // than kGroupLength characters.
      if (s.table->find(c) != nullptr) item += c;  // the copy is of what was heard
      sound_morse_char(s, c);
    }
    send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    if (!round.finish_item(item, text_speed(s.settings.dot_ticks))) return;
    if (!page.advance(s)) continue;
    if (escape_after_pause(s)) return;
    page.new_page(s);
    series_page(s, round);
  }
}

// The copy of an item on a slot page, then the next slot, with the page
// pause when the page is full. False on Escape.
bool copy_and_advance(Session& s, CopyRound& round, SlotPage& page, const std::string& item) {
  // The speed is read here, before the next voice is drawn, so it is still the one this item was
  // sent at.
  if (!round.finish_item(item, text_speed(s.settings.dot_ticks))) return false;
  if (!page.advance(s)) return true;
  if (escape_after_pause(s)) return false;
  // The pause prints in another colour, so the drill's own is set again. The status line is left
  // to the item loops, which draw it before every item.
  s.screen().set_colour(kDrillColour);
  round.show_score();
  return true;
}

void callsign_items(Session& s, CopyRound& round) {
  // Puts tone and speed back on every return, so finish() in the caller already runs with the
  // values from entry.
  VoiceGuard keep(s.settings);
  IdlePacer pacer(s);
  SlotPage page = callsign_page();
  round.show_score();
  for (;;) {
    // Comes before show_status_line so that the row shows this callsign's own tone and speed.
    draw_callsign_voice(s);
    const std::string call = make_callsign(s);
    show_status_line(s, StatusRow::row30);
    round.start_item(page.row(), page.column());
    for (char c : call) {
      pacer.pace();
      if (round.escape_typed()) return;
      sound_morse_char(s, std::string_view(&c, 1));
    }
    send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    if (!copy_and_advance(s, round, page, call)) return;
  }
}

void word_items(Session& s, CopyRound& round) {
  IdlePacer pacer(s);
  SlotPage page = word_page();
  round.show_score();
  for (;;) {
    // Typed copies are taken in upper case, so the word must be too or right letters would count
    // as wrong.
    const std::string word = upper_ascii(draw_listening_word(s));
    show_status_line(s, StatusRow::row30);
    round.start_item(page.row(), page.column());
    for (char c : word) {
      pacer.pace();
      if (round.escape_typed()) return;
      // A blank inside a name gets a shorter gap than the end of the item. With word_pause 5 and a
      // dash of three dots, that is 5 dots here against 15 after the word.
      if (c == ' ') send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
      sound_morse_char(s, std::string_view(&c, 1));
    }
    send_gap(s, s.settings.dash_ticks * s.settings.word_pause);
    if (!copy_and_advance(s, round, page, word)) return;
  }
}

}  // namespace

// The view points into static strings, so it stays valid after the call. Group "3" selects index
// 2, the punctuation; "", "12" and "6" give an empty view.
std::string_view series_set(const std::string& series_group) {
  static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kDigits = "0123456789";
  static const std::string kSets[5] = {kLetters, kDigits, ",-./=?", kDigits + kLetters,
                                       kLetters + kDigits + ",-./=?"};
  if (series_group.size() != 1 || series_group[0] < '1' || series_group[0] > '5') return {};
  return kSets[series_group[0] - '1'];
}

void run_random_series_copy(Session& s, const CopyPractice& practice) {
  // SeriesPage takes its row from the session, unlike SlotPage, so a count left by an earlier
  // drill must not carry over.
  s.page_line = 1;
  open_drill_screen(s);
  // The history is read once, so misses in this session do not change its own draws. In plain copy
  // mode weak stays empty and the groups match those of the ordinary drill.
  const std::string weak =
      practice.mode == CopyMode::review && practice.history != nullptr
          ? review_chars(practice.history->read_all(), series_set(s.settings.series_group))
          : std::string();
  const int set_size = static_cast<int>(series_set(s.settings.series_group).size());
  CopyRound round(s, practice, kSeriesItems);
  series_items(s, round, [&](Session& t, const std::function<bool(Session&)>& escape) {
    if (!draw_series_code(t, t.series_code, escape)) return false;
    // The ordinary draw comes first, then review_code may replace it with a weak character. With
    // five weak letters among 26, each comes about 2 times in 31 and each other letter about once.
    t.series_code =
        static_cast<float>(review_code(static_cast<int>(t.series_code), weak, set_size, t.rng));
    return true;
  });
  round.finish();
}

void run_series_copy(Session& s, const CopyPractice& practice, CopyCourse& course,
                     const char* title, const SeriesDraw& draw) {
  s.page_line = 1;
  open_drill_screen(s);
  // A local copy, so the course's title does not alter the shared kSeriesItems.
  CopyItemKind kind = kSeriesItems;
  kind.title = title;
  CopyRound round(s, practice, kind, &course);
  series_items(s, round, draw);
  round.finish();
}

void run_callsign_drill_copy(Session& s, const CopyPractice& practice) {
  open_drill_screen(s);
  CopyRound round(s, practice, kCallsignItems);
  callsign_items(s, round);
  round.finish();
}

void run_word_listening_copy(Session& s, const CopyPractice& practice) {
  open_drill_screen(s);
  CopyRound round(s, practice, kWordItems);
  word_items(s, round);
  round.finish();
}

}  // namespace kv
