/*
 * Runs the typed side of a copy drill, from single keys to the end summary. Keys polled while an
 * item sounds (escape_typed) and keys waited for afterwards (finish_item) go through take_key,
 * which edits copy_ and sets ended_. Marking scores that copy against the item and adds the result
 * to tally_, which the score row and finish read. Call start_item before each item, since it sets
 * the place and empties the copy that the other steps use.
 */
#include "drills/copy_round.h"

#include "copy/copy_compare.h"
#include "copy/copy_history.h"
#include "copy/copy_summary.h"
#include "morse/morse_table.h"
#include "platform/cp437.h"

namespace kv {

namespace {

constexpr int kWaitMs = 50;
constexpr int kDelete = 127;            // what many terminals send for Backspace
const std::string kSquare = "■"_cp437;  // ■

void clear_row(Screen& sc, int row) {
  sc.locate(row, 1);
  sc.print(std::string(79, ' '));
}

// The colour stays set afterwards, so callers that return to the drill set kDrillColour again.
void put(Screen& sc, int colour, const std::string& text) {
  sc.set_colour(colour);
  sc.print(text);
}

}  // namespace

// Practice and kind are held by reference and must outlive the round. The time taken here is the
// one finish passes to the history record.
CopyRound::CopyRound(Session& s, const CopyPractice& practice, const CopyItemKind& kind)
    : s_(s), practice_(practice), kind_(kind), started_(s.console.now()) {}

void CopyRound::start_item(int row, int col) {
  row_ = row;
  col_ = col;
  copy_.clear();
  ended_ = false;
  s_.screen().locate(row_, col_);
}

bool CopyRound::take_key(const std::string& key) {
  if (key.size() != 1) return true;  // extended keys mean nothing here
  const char c = key[0];
  // Tested before ended_, so Escape still gets through once the copy has been closed.
  if (c == kEscape) return false;
  if (ended_) return true;  // typed after the end of the copy, before the item has sounded
  if (c == kEnter) {
    ended_ = true;
  } else if (c == kBackspace || c == kDelete) {
    if (!copy_.empty()) copy_.pop_back();
  } else if (c == ' ') {
    // With blank_ends, a blank closes even an empty copy. Otherwise it is kept only after a
    // non-blank character, so a copy never starts with a blank or holds two in a row.
    if (kind_.blank_ends) {
      ended_ = true;
    } else if (!copy_.empty() && copy_.back() != ' ' &&
               static_cast<int>(copy_.size()) < kind_.max_copy) {
      copy_ += ' ';
    }
  } else if (static_cast<int>(copy_.size()) < kind_.max_copy) {
    const std::string up = upper_ascii(key);
    // Characters the table sounds as themselves: no prosign, which no drill sends.
    const MorseEntry* e = s_.table->find(up);
    if (e != nullptr && e->echo == up) copy_ += up;
  }
  return true;
}

void CopyRound::show_copy() {
  Screen& sc = s_.screen();
  sc.set_colour(kCopyColour);
  sc.locate(row_, col_);
  // The padding wipes characters just deleted: with max_copy 7 and copy "ABC", four blanks follow
  // and the cursor returns to col_ + 3. The copy must never exceed max_copy, or the unsigned
  // subtraction wraps to a huge length.
  sc.print(copy_ + std::string(kind_.max_copy - copy_.size(), ' '));
  sc.locate(row_, col_ + static_cast<int>(copy_.size()));
}

bool CopyRound::escape_typed() {
  bool typed = false;
  for (std::string k = s_.console.poll_key(); !k.empty(); k = s_.console.poll_key()) {
    // Keys behind the Escape are left unread.
    if (!take_key(k)) return true;
    typed = true;
  }
  if (typed) show_copy();
  return false;
}

bool CopyRound::finish_item(std::string_view item, float speed_wpm) {
  // Enter may already have come while the item sounded; then ended_ is set and the loop below is
  // skipped.
  if (escape_typed()) return false;
  show_copy();
  while (!ended_) {
    const std::string k = s_.console.poll_key_for(kWaitMs);
    if (k.empty()) continue;
    if (!take_key(k)) return false;
    show_copy();
  }
  mark_copy(item, speed_wpm);
  return true;
}

void CopyRound::show_copy_text(std::string copy) {
  // Keeps the length limit that show_copy relies on, as this text did not pass through take_key.
  if (static_cast<int>(copy.size()) > kind_.max_copy) copy.resize(kind_.max_copy);
  copy_ = std::move(copy);
  show_copy();
}

void CopyRound::mark_copy(std::string_view item, float speed_wpm) {
  while (!copy_.empty() && copy_.back() == ' ') copy_.pop_back();

  const ItemScore score = score_copy(item, copy_);
  Screen& sc = s_.screen();
  sc.locate(row_, col_);
  // Blanks the whole slot first, because the copy can be longer than the item written over it.
  sc.print(std::string(kind_.max_copy, ' '));
  sc.locate(row_, col_);
  for (size_t i = 0; i < item.size(); ++i) {
    const bool right = score.marks[i] == CopyMark::right;
    // A blank left out would not show in red.
    put(sc, right ? kDrillColour : kMissColour,
        std::string(1, !right && item[i] == ' ' ? '_' : item[i]));
  }
  // Compares the texts, not the marks, so "ABCD" typed for "ABC" is also shown.
  if (copy_ != item) {
    sc.locate(row_ + 1, col_);
    put(sc, kCopyColour, copy_);
  }
  tally_.add(item, score, speed_wpm);
  show_score();
  sc.set_colour(kDrillColour);
}

void CopyRound::show_score() {
  Screen& sc = s_.screen();
  clear_row(sc, kScoreRow);
  sc.locate(kScoreRow, 7);
  put(sc, 6, "COPIA> ");
  if (tally_.items == 0) {
    put(sc, 6,
        kind_.hint != nullptr ? kind_.hint
        : kind_.blank_ends    ? "ESCRIBA LO QUE OYE; <ENTER> O <ESPACIO> TERMINA LA COPIA"
                              : "ESCRIBA LO QUE OYE; <ENTER> TERMINA LA COPIA");
  } else {
    put(sc, 11, std::to_string(tally_.chars_right));
    put(sc, 6, " DE ");
    put(sc, 11, std::to_string(tally_.chars_sent));
    put(sc, 6, " CARACTERES BIEN ");
    put(sc, 11, std::to_string(tally_.right_per_cent()) + " %");
    put(sc, 2, " " + kSquare + " ");
    put(sc, 11, std::to_string(tally_.items_right));
    put(sc, 6, " DE ");
    put(sc, 11, std::to_string(tally_.items));
    put(sc, 6, std::string(" ") + kind_.items + " BIEN");
  }
  sc.set_colour(kDrillColour);
}

void CopyRound::finish(const SessionExtras& extras) {
  std::string problem;
  // A round with no item counted leaves no record.
  if (tally_.items > 0 && practice_.history != nullptr) {
    std::string error;
    HistoryRecord r = make_record(tally_, kind_.drill, started_);
    r.echo = extras.echo;
    r.fist = extras.fist;
    if (!append_session(*practice_.history, history_line(r), error))
      problem = "NO SE PUDO GUARDAR EL HISTORIAL: " + error;
  }
  Screen& sc = s_.screen();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_background(colour::black);
  sc.clear();
  sc.locate(3, 10);
  put(sc, 14, std::string("RESUMEN DE LA COPIA - ") + kind_.title);
  int row = 6;
  sc.set_colour(colour::light_green);
  for (const std::string& line : summary_lines(tally_, kind_.items_right)) {
    sc.locate(row++, 10);
    sc.print(line);
  }
  if (!problem.empty()) {
    sc.locate(row + 1, 1);
    put(sc, kMissColour, problem.substr(0, 79));
  }
  sc.set_colour(colour::light_green);
  // Seven lines at most: the last, i = 6, lands on row 26, just above the prompt.
  for (size_t i = 0; i < extras.summary_lines.size() && i < 7; ++i) {
    sc.locate(20 + static_cast<int>(i), 10);
    sc.print(extras.summary_lines[i]);
  }
  sc.locate(27, 10);
  put(sc, 15, "DIGITE UNA TECLA PARA VOLVER AL MENU");
  s_.console.wait_key();
}

}  // namespace kv
