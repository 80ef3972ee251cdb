// The keyer: paddle contacts in, the keyed signal out, on whatever clock the
// caller gives (CLOCK_MONOTONIC on its thread, virtual time in tests). No
// threads and no clock of its own: the caller hands it each change of the
// contacts with its time and wakes it at next_ns().
//
// Iambic modes: an element is its mark and the one-dot space after it. With
// both paddles held the keyer alternates. The opposite paddle pressed at any
// moment during an element (its memory) sends the opposite element next.
// Mode A stops after the element in progress once both paddles are up; mode
// B also remembers an opposite paddle merely held during the element, so a
// squeeze released during an element adds one opposite element. Ultimatic:
// while both are held the one pressed last repeats. Bug: the dit paddle
// sends dits while held, the dah paddle keys by hand. Straight: the key
// follows the contact; a change within the debounce time of the one before
// is taken only if it still holds when that time is over.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "paddle/key_input.h"
#include "paddle/paddle_choice.h"

namespace kv {

// The dot at `wpm` words a minute, in ns, as a typed character gets it
// (kSpeedConstant / wpm ticks through the tone output's step conversion).
int64_t dot_ns_at(int wpm);

class PaddleKeyer {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  struct Options {
    PaddleMode mode = PaddleMode::iambic_b;
    int wpm = 20;
    int weight = 50;  // percent of a dot and its space that is mark
    int64_t debounce_ns = 2'000'000;
  };

  explicit PaddleKeyer(Options options);

  // The contacts are as given from `at_ns` on (not before the time of the
  // previous call). The edges due up to then, and any it starts, are added
  // to `out` in order.
  void input(bool dit, bool dah, int64_t at_ns, std::vector<KeyEdge>& out);
  // Carries out what is due up to `now_ns`, adding the edges to `out`, each
  // at its own time.
  void advance(int64_t now_ns, std::vector<KeyEdge>& out);
  // When the next thing is due; kNever when nothing will change unless the
  // contacts do.
  int64_t next_ns() const;
  // From the next element on.
  void set_wpm(int wpm);
  // Everything stops with the key up at `at_ns` (an edge in `out` if it was
  // down); the contacts are taken for open until the next input().
  void stop(int64_t at_ns, std::vector<KeyEdge>& out);
  bool key_down() const { return out_down_; }

 private:
  enum class Element { dit, dah };
  enum class Phase { idle, mark, space };

  int64_t mark_ns(Element e) const;
  int64_t space_ns() const;
  bool held(Element e) const { return e == Element::dit ? dit_ : dah_; }
  bool& memory(Element e) { return e == Element::dit ? dit_memory_ : dah_memory_; }
  void start(Element e, int64_t at_ns, std::vector<KeyEdge>& out);
  void element_over(int64_t at_ns, std::vector<KeyEdge>& out);
  void begin_if_idle(int64_t at_ns, std::vector<KeyEdge>& out);
  void hand_contact(bool down, int64_t at_ns, std::vector<KeyEdge>& out);
  void emit(int64_t at_ns, std::vector<KeyEdge>& out);

  Options options_;
  int64_t dot_ns_;
  bool dit_ = false, dah_ = false;
  Element last_pressed_ = Element::dit;
  // The automatic elements.
  Phase phase_ = Phase::idle;
  Element element_ = Element::dit;
  int64_t mark_end_ns_ = 0, space_end_ns_ = 0;
  bool dit_memory_ = false, dah_memory_ = false;
  // The hand-keyed contact (straight, the bug's dah side) after debouncing.
  bool hand_ = false;
  bool hand_raw_ = false;
  int64_t settle_ns_ = std::numeric_limits<int64_t>::min();  // changes taken from then
  bool out_down_ = false;
};

}  // namespace kv
