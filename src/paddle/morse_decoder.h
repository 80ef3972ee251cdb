// Reads keyed edges back as text, adapting to the sender's speed: dots,
// dashes and the gaps between elements, characters and words are told apart
// against a running estimate of the speed, so a hand-sent fist whose speed
// drifts still reads. Single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "paddle/key_input.h"

namespace kv {

// The speed, words a minute on the suite's scale (a dot of 20.95 / speed
// ticks), of a sending whose dot (or unit) is unit_ns long.
double wpm_for_unit_ns(double unit_ns);

class MorseDecoder {
 public:
  // Shown for a pattern of elements that is no character.
  static constexpr char kUnknownMark = '\xA8';  // CP437 inverted question mark
  // `wpm`: the speed to expect until the sending shows its own.
  explicit MorseDecoder(int wpm);
  // Takes one edge; returns the characters it completed, most often "".
  // Text is CP437: a character of the Morse table, " " after a word gap,
  // kUnknownMark for a pattern that is no character.
  std::string edge(const KeyEdge& e);
  // The characters completed by the silence up to now_ns (a character or
  // word gap that has passed with the key up).
  std::string idle(int64_t now_ns);
  // When the silence since the last edge next ends something idle() gives
  // (the character, then the word), a millisecond after; INT64_MAX while
  // the key is down, before any edge, or once both have passed.
  int64_t next_idle_due_ns(int64_t now_ns) const;
  // The running estimate of the sender's speed, words a minute.
  double wpm() const;
  // Forgets the sending so far (the estimate stays).
  void reset();

  // The elements of the character being sent ('.' and '-'), not yet ended.
  const std::string& pending() const { return pattern_; }
  // The running estimates, nanoseconds: a dot and a dash as keyed, the gap
  // inside a character and the gap between characters.
  double dot_ns() const { return unit_ns_ * ratio_[kDot]; }
  double dash_ns() const { return unit_ns_ * ratio_[kDash]; }
  double element_gap_ns() const { return unit_ns_ * ratio_[kElementGap]; }
  double char_gap_ns() const { return unit_ns_ * ratio_[kCharGap]; }

 private:
  enum class Gap { kElement, kCharacter, kWord };
  enum Kind { kDot, kDash, kElementGap, kCharGap };
  Gap classify_gap(double ns) const;
  void learn(Kind kind, double ns);
  void check_marks_misread();
  std::string end_character();

  // The speed as a unit (half a dot and the gap after it, whatever the
  // weight), which every element teaches; the length of each kind in units,
  // which a sender keeps steadier and which are learnt slowly.
  double unit_ns_;
  double ratio_[4] = {1, 3, 1, 3};
  bool down_ = false;
  bool seen_edge_ = false;
  int64_t last_edge_ns_ = 0;
  std::string pattern_;        // elements of the character being sent
  int pattern_elements_ = 0;   // also those beyond what pattern_ keeps
  bool after_char_ = false;    // a character ended and no word gap followed yet
  bool gap_resolved_ = false;  // idle() already ended what the running gap ends
  // The last marks as keyed, for seeing an estimate that reads every mark as
  // the same element although they are of two lengths.
  static constexpr int kRecent = 8;
  double recent_ns_[kRecent] = {};
  bool recent_dash_[kRecent] = {};
  int recent_count_ = 0, recent_next_ = 0;
};

}  // namespace kv
