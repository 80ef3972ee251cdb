/*
 * Takes one item through sounding, keyed answer, marking and speed change, and at the end reports
 * how the student's hand keyed. Key edges go to the decoder, which makes the text of the answer,
 * and to the meter, which gathers the timings of the whole session; the copy round shows and
 * counts the text. The dot length in the session's settings ties it together: the sounding, the
 * silence that ends an answer and the keyer's speed follow it. finish turns the meter's figures
 * into history columns and summary lines, so it comes after the last item.
 */
#include "drills/echo_round.h"

#include <algorithm>
#include <cmath>

#include "core/status_line.h"
#include "platform/console.h"
#include "platform/text_format.h"
#include "platform/ticks.h"

namespace kv {

namespace {

constexpr float kLowestWpm = 4, kHighestWpm = 99;
constexpr size_t kWorstShown = 3;

// Multiplies before dividing, as whole seconds taken first would turn any length under a second
// into 0.
int64_t ticks_to_ns(float ticks) {
  return steps_to_counts(tick_steps(ticks)) * 1'000'000'000 / kTimerHz;
}

int whole(double v) {
  return static_cast<int>(std::lround(v));
}

// The characters sent worst, those that strayed at all.
std::vector<CharacterFist> worst_sent(const FistMeter& meter) {
  // The filter runs after the pick, so fewer than kWorstShown may be left. A spread of 0.004
  // rounds to 0 % and is dropped, 0.006 rounds to 1 % and stays.
  std::vector<CharacterFist> out = meter.worst(kWorstShown);
  std::erase_if(out, [](const CharacterFist& w) { return whole(w.spread * 100) < 1; });
  return out;
}

}  // namespace

EchoRound::EchoRound(Session& s, const CopyPractice& practice, const CopyItemKind& kind,
                     KeyedInput& key)
    : s_(s),
      keep_(s.settings),
      round_(s, practice, kind),
      key_(key),
      decoder_(whole(text_speed(s.settings.dot_ticks))),
      start_wpm_(whole(text_speed(s.settings.dot_ticks))) {
  key_.set_wpm(start_wpm_);
}

// Gives the keyer back at the speed it started with, whatever adapt_speed made of it, and on every
// way out of the drill.
EchoRound::~EchoRound() {
  key_.set_wpm(start_wpm_);
  key_.release();
}

// Gives no value on Escape, and an empty string when Enter comes before anything is keyed; the
// caller ends the drill on the first and marks the second as an answer.
std::optional<std::string> EchoRound::read_answer(bool blanks_inside) {
  decoder_.reset();
  std::string answer;
  bool started = false, down = false;
  int64_t last_edge_ns = 0;
  auto take = [&](const std::string& text) {
    // A blank in an item of one word would only be a gap held a little long.
    for (char c : text)
      if (c != ' ' || (blanks_inside && !answer.empty() && answer.back() != ' ')) answer += c;
    if (!text.empty()) round_.show_copy_text(answer);
  };
  // A word gap at the working speed, or at the student's own when slower.
  auto word_gap_ns = [&] {
    // With a dot of 60 ms the first figure is 420 ms; a character gap of 240 ms gives 240 * 7 / 3
    // = 560 ms, and the longer one counts.
    return std::max<int64_t>(ticks_to_ns(7 * s_.settings.dot_ticks),
                             static_cast<int64_t>(decoder_.char_gap_ns() * 7 / 3));
  };
  // Asleep until a key, an edge (the keyer wakes the keyboard's wait), or
  // the silence after the last element ends a character, a word or the
  // answer; nothing on the screen changes meanwhile.
  auto wait_ms = [&]() -> int {
    constexpr int64_t kLongNs = 60'000'000'000;
    const int64_t now = key_.now_ns();
    int64_t due = std::min(decoder_.next_idle_due_ns(now), now + kLongNs);
    // The extra millisecond wakes the loop just past the limit, so that its own test for the end
    // of the answer holds.
    const int64_t answer_ends = last_edge_ns + (blanks_inside ? 2 : 1) * word_gap_ns() + 1'000'000;
    if (started && !down && answer_ends > now) due = std::min(due, answer_ends);
    // Rounds up: 0.2 ms left becomes a wait of 1 ms, where rounding down would give 0 and keep the
    // loop spinning until the time came.
    return static_cast<int>((due - now + 999'999) / 1'000'000);
  };
  for (;;) {
    const std::string k = s_.console.poll_key();
    if (k == std::string(1, kEscape)) return std::nullopt;
    if (k == std::string(1, kEnter)) break;
    while (const std::optional<KeyEdge> e = key_.next_edge(0)) {
      if (e->down == down) continue;  // the release of a press made before the item
      // The decoder goes first because the meter takes the edge together with the text it
      // produced.
      const std::string text = decoder_.edge(*e);
      meter_.edge(*e, text);
      take(text);
      started = true;
      down = e->down;
      last_edge_ns = e->at_ns;
    }
    const int64_t now_ns = key_.now_ns();
    const std::string text = decoder_.idle(now_ns);
    meter_.idle(text);
    take(text);
    // An item with blanks needs twice the silence: at a word gap of 420 ms, one gap is a blank
    // between words and only 840 ms ends the answer.
    if (started && !down && now_ns - last_edge_ns >= (blanks_inside ? 2 : 1) * word_gap_ns()) break;
    // The key that ends the wait is put back for the poll at the top of the loop, the one place
    // where keys are acted on.
    if (k.empty()) s_.console.unread(s_.console.poll_key_for(wait_ms()));
  }
  if (started && !down) {  // Enter before the silence ended the last character
    // An hour of pretended silence makes the decoder give up the character it still holds. With
    // the key down the last element has no length yet, so this step is left out.
    const std::string text = decoder_.idle(last_edge_ns + 3'600'000'000'000);
    meter_.idle(text);
    take(text);
  }
  meter_.pause();
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  return answer;
}

// Called for each try, not each item, so one item missed twice counts as two misses in a row.
void EchoRound::adapt_speed(bool right) {
  int step = 0;
  if (right) {
    misses_in_row_ = 0;
    if (++rights_in_row_ == kRightsToSpeedUp) step = 1;
  } else {
    rights_in_row_ = 0;
    if (++misses_in_row_ == kMissesToSlowDown) step = -1;
  }
  if (step == 0) return;
  // Cleared before the limits are applied, so at the highest speed a full row of right answers
  // also starts the count afresh.
  rights_in_row_ = misses_in_row_ = 0;
  const float now = std::round(text_speed(s_.settings.dot_ticks));
  const float next = std::clamp(now + static_cast<float>(step), kLowestWpm, kHighestWpm);
  if (next == now) return;
  Screen& sc = s_.screen();
  const int row = sc.row(), col = sc.col();
  // The settings change first: the status line drawn below and the next sounding, even a repeat of
  // this item, use the new dot.
  dot_for_speed(s_.settings, next);
  key_.set_wpm(whole(next));
  show_status_line(s_, StatusRow::row30);
  sc.locate(row, col);
}

// True means go on, whether the answer was right or the tries ran out; false comes only from an
// Escape while sounding or answering.
bool EchoRound::run_item(std::string_view item, int row, int col,
                         const std::function<bool()>& sound) {
  const bool blanks_inside = item.find(' ') != std::string_view::npos;
  const int width = static_cast<int>(std::max<size_t>(item.size(), 1));
  for (int attempt = 1; attempt <= kTriesPerItem; ++attempt) {
    Screen& sc = s_.screen();
    if (attempt > 1) {  // the item again, its place cleared
      for (int r : {row, row + 1}) {
        sc.locate(r, col);
        sc.print(std::string(static_cast<size_t>(width) + 1, ' '));
      }
    }
    round_.start_item(row, col);
    // What was keyed before the item (in a page pause, after the last
    // answer had ended) is no answer to it.
    while (key_.next_edge(0)) {
    }
    if (!sound()) return false;
    s_.console.platform().tone.drain();
    // Read before adapt_speed can change it, so the answer is marked with the speed its item
    // sounded at.
    const float speed = text_speed(s_.settings.dot_ticks);
    const std::optional<std::string> answer = read_answer(blanks_inside);
    if (!answer) return false;
    // Shown again because the blanks at its end are now gone, and because an empty answer was not
    // shown while it was read.
    round_.show_copy_text(*answer);
    round_.mark_copy(item, speed);
    const bool right = *answer == item;
    adapt_speed(right);
    if (right) break;
  }
  return true;
}

void EchoRound::finish() {
  // Released here and not left to the destructor, as the summary stays up until a key is pressed.
  key_.release();
  SessionExtras extras;
  extras.echo = true;
  extras.fist = fist_columns(meter_);
  extras.summary_lines = fist_summary_lines(meter_);
  round_.finish(extras);
}

std::optional<FistColumns> fist_columns(const FistMeter& meter) {
  const FistFigures f = meter.figures();
  if (f.characters == 0) return std::nullopt;
  auto ms = [](const Spread& s) { return s.count > 0 ? whole(s.mean) : kNotMeasured; };
  auto x10 = [](const Spread& s) { return s.count > 0 ? whole(s.mean * 10) : kNotMeasured; };
  // A spread needs two lengths, while one is enough for a mean; a figure without them is stored as
  // kNotMeasured, not as 0. The x10 columns keep one decimal in a whole number: 3.04 dots becomes
  // 30.
  auto cv = [](const Spread& s) { return s.count > 1 ? whole(s.cv * 100) : kNotMeasured; };
  FistColumns c;
  c.wpm = whole(f.wpm);
  c.dot_ms = ms(f.dot_ms);
  c.dash_ms = ms(f.dash_ms);
  c.dash_dot_x10 =
      f.dot_ms.count > 0 && f.dash_ms.count > 0 ? whole(f.dash_dot * 10) : kNotMeasured;
  c.element_gap_x10 = x10(f.element_gap_dots);
  c.char_gap_x10 = x10(f.char_gap_dots);
  c.word_gap_x10 = x10(f.word_gap_dots);
  c.dot_cv = cv(f.dot_ms);
  c.dash_cv = cv(f.dash_ms);
  c.element_cv = cv(f.element_gap_dots);
  c.char_cv = cv(f.char_gap_dots);
  c.word_cv = cv(f.word_gap_dots);
  for (const CharacterFist& w : worst_sent(meter)) {
    const char ch = w.character.empty() ? 0 : w.character[0];
    // A blank is refused too, since it separates the entries, as in "K:12 R:8"; an empty character
    // arrives here as 0 and is skipped.
    if (ch < '!' || ch > '~' || ch == '"') continue;  // the history is ASCII
    if (!c.worst.empty()) c.worst += ' ';
    c.worst += w.character + ':' + std::to_string(whole(w.spread * 100));
  }
  return c;
}

std::vector<std::string> fist_summary_lines(const FistMeter& meter) {
  const FistFigures f = meter.figures();
  if (f.characters == 0) return {};
  auto line = [](const char* name, const Spread& s, double scale, const char* format_of,
                 const char* unit) {
    // The widths are the same in each form, so the values line up under one another with or
    // without a spread.
    if (s.count == 0) return format_text("%-17s    -", name);
    const std::string value = format_text(format_of, s.mean * scale);
    if (s.count < 2) return format_text("%-17s %5s %-7s", name, value.c_str(), unit);
    return format_text("%-17s %5s %-7s DISPERSION %3d %%", name, value.c_str(), unit,
                       whole(s.cv * 100));
  };
  std::vector<std::string> out;
  out.push_back(f.dot_ms.count > 0 && f.dash_ms.count > 0
                    ? format_text("%-17s %5d PPM     RAYA:PUNTO %.1f", "MANIPULACION", whole(f.wpm),
                                  f.dash_dot)
                    : format_text("%-17s %5d PPM", "MANIPULACION", whole(f.wpm)));
  out.push_back(line("PUNTO", f.dot_ms, 1, "%.0f", "MS"));
  out.push_back(line("RAYA", f.dash_ms, 1, "%.0f", "MS"));
  out.push_back(line("HUECO ELEMENTOS", f.element_gap_dots, 1, "%.1f", "PUNTOS"));
  out.push_back(line("HUECO CARACTERES", f.char_gap_dots, 1, "%.1f", "PUNTOS"));
  out.push_back(line("HUECO PALABRAS", f.word_gap_dots, 1, "%.1f", "PUNTOS"));
  std::string worst = "PEOR MANIPULADOS ";
  for (const CharacterFist& w : worst_sent(meter))
    worst += format_text("  %s %3d %%", w.character.c_str(), whole(w.spread * 100));
  // The heading is 17 characters long, so a longer line has at least one character in it;
  // otherwise a dash stands in the value column.
  out.push_back(worst.size() > 17 ? worst : worst + "    -");
  return out;
}

}  // namespace kv
