/*
 * Runs the keyer as a small state machine over idle, mark and space, driven only by the times its
 * caller passes in. A contact change first carries out what was already due, then updates the
 * paddles and may start an element; when an element's space ends, the held paddles and the
 * memories choose the next. Hand keying is debounced beside this, and both sources meet in emit(),
 * which alone adds edges.
 */
#include "paddle/paddle_keyer.h"

#include <algorithm>

#include "core/practice_settings.h"
#include "platform/ticks.h"

namespace kv {

// The clamp keeps a speed of zero or less from reaching the division. Multiplying before dividing
// keeps the fraction of a second that integer division would drop.
int64_t dot_ns_at(int wpm) {
  if (wpm < 1) wpm = 1;
  const uint32_t steps = tick_steps(kSpeedConstant / static_cast<float>(wpm));
  return steps_to_counts(steps) * 1'000'000'000 / kTimerHz;
}

PaddleKeyer::PaddleKeyer(Options options) : options_(options), dot_ns_(dot_ns_at(options.wpm)) {}

void PaddleKeyer::set_wpm(int wpm) {
  options_.wpm = wpm;
  dot_ns_ = dot_ns_at(wpm);
}

// Weight moves time between mark and space without changing their sum: at 60 a dit is 1.2 dots of
// mark and 0.8 of space, still 2 in all, so the speed holds.
int64_t PaddleKeyer::mark_ns(Element e) const {
  const int64_t extra = dot_ns_ * (options_.weight - 50) / 50;
  return (e == Element::dit ? dot_ns_ : 3 * dot_ns_) + extra;
}

int64_t PaddleKeyer::space_ns() const {
  return dot_ns_ - dot_ns_ * (options_.weight - 50) / 50;
}

int64_t PaddleKeyer::next_ns() const {
  int64_t t = kNever;
  if (phase_ == Phase::mark) t = mark_end_ns_;
  if (phase_ == Phase::space) t = space_end_ns_;
  // The settle time matters only while the raw contact differs from the accepted one; otherwise
  // nothing changes when it passes.
  if (hand_raw_ != hand_ && settle_ns_ != std::numeric_limits<int64_t>::min())
    t = std::min(t, settle_ns_);
  return t;
}

// The level is worked out from phase_ and hand_, so callers set those first. Marks that overlap, a
// bug's dit and its hand-keyed dah, join into one.
void PaddleKeyer::emit(int64_t at_ns, std::vector<KeyEdge>& out) {
  const bool automatic = phase_ == Phase::mark;
  const bool down = automatic || hand_;
  if (down == out_down_) return;
  out_down_ = down;
  out.push_back({down, at_ns});
}

void PaddleKeyer::start(Element e, int64_t at_ns, std::vector<KeyEdge>& out) {
  element_ = e;
  phase_ = Phase::mark;
  // Both ends are fixed here from the scheduled time, so a late wake-up adds no drift and a new
  // speed waits for the next element.
  mark_end_ns_ = at_ns + mark_ns(e);
  space_end_ns_ = mark_end_ns_ + space_ns();
  memory(e) = false;
  const Element other = e == Element::dit ? Element::dah : Element::dit;
  memory(other) = false;
  // Mode B: an opposite paddle held as the element starts is remembered.
  if (options_.mode == PaddleMode::iambic_b && held(other)) memory(other) = true;
  emit(at_ns, out);
}

void PaddleKeyer::element_over(int64_t at_ns, std::vector<KeyEdge>& out) {
  phase_ = Phase::idle;
  const Element e = element_;
  const Element other = e == Element::dit ? Element::dah : Element::dit;
  switch (options_.mode) {
    case PaddleMode::iambic_a:
    case PaddleMode::iambic_b:
      // The opposite side is asked first, which is what makes a squeeze alternate.
      if (held(other) || memory(other))
        start(other, at_ns, out);
      else if (held(e))
        start(e, at_ns, out);
      break;
    case PaddleMode::ultimatic:
      if (dit_ && dah_)
        start(last_pressed_, at_ns, out);
      else if (memory(other))
        start(other, at_ns, out);
      else if (held(e))
        start(e, at_ns, out);
      else if (held(other))
        start(other, at_ns, out);
      break;
    case PaddleMode::bug:
      if (dit_) start(Element::dit, at_ns, out);
      break;
    case PaddleMode::straight:
      break;
  }
}

// Steps from one due time to the next, stamping each edge with its own time however late the call.
// now_ns has to be below kNever, or the loop would not end.
void PaddleKeyer::advance(int64_t now_ns, std::vector<KeyEdge>& out) {
  for (;;) {
    const int64_t t = next_ns();
    if (t > now_ns) return;
    if (hand_raw_ != hand_ && t == settle_ns_) {
      hand_ = hand_raw_;
      // A change taken late opens a debounce window of its own.
      settle_ns_ = t + options_.debounce_ns;
      emit(t, out);
      continue;
    }
    if (phase_ == Phase::mark) {
      phase_ = Phase::space;
      emit(t, out);
    } else if (phase_ == Phase::space) {
      element_over(t, out);
    }
  }
}

void PaddleKeyer::hand_contact(bool down, int64_t at_ns, std::vector<KeyEdge>& out) {
  hand_raw_ = down;
  if (down == hand_ || at_ns < settle_ns_) return;  // a bounce: looked at again once settled
  hand_ = down;
  settle_ns_ = at_ns + options_.debounce_ns;
  emit(at_ns, out);
}

void PaddleKeyer::begin_if_idle(int64_t at_ns, std::vector<KeyEdge>& out) {
  if (phase_ != Phase::idle) return;
  if (options_.mode == PaddleMode::bug) {
    if (dit_) start(Element::dit, at_ns, out);
    return;
  }
  if (dit_ && dah_)
    start(options_.mode == PaddleMode::ultimatic ? last_pressed_ : Element::dit, at_ns, out);
  else if (dit_)
    start(Element::dit, at_ns, out);
  else if (dah_)
    start(Element::dah, at_ns, out);
}

void PaddleKeyer::input(bool dit, bool dah, int64_t at_ns, std::vector<KeyEdge>& out) {
  // What is due by at_ns is decided with the old contacts, so a paddle released just as an
  // element's space ends still counts as held.
  advance(at_ns, out);
  const bool dit_pressed = dit && !dit_, dah_pressed = dah && !dah_;
  dit_ = dit;
  dah_ = dah;
  switch (options_.mode) {
    case PaddleMode::straight:
      hand_contact(dit || dah, at_ns, out);
      return;
    case PaddleMode::bug:
      hand_contact(dah, at_ns, out);
      begin_if_idle(at_ns, out);
      return;
    default:
      break;
  }
  // Both pressed in one call leave last_pressed_ as it was, the dit in a new keyer.
  if (dit_pressed && !dah_pressed) last_pressed_ = Element::dit;
  if (dah_pressed && !dit_pressed) last_pressed_ = Element::dah;
  if (phase_ != Phase::idle) {
    const Element other = element_ == Element::dit ? Element::dah : Element::dit;
    const bool other_pressed = other == Element::dit ? dit_pressed : dah_pressed;
    if (other_pressed) memory(other) = true;
    if (options_.mode == PaddleMode::iambic_b && held(other)) memory(other) = true;
  }
  begin_if_idle(at_ns, out);
}

// State is cleared before emit() so that the level works out as up. A paddle still held at the
// next input() counts as newly pressed.
void PaddleKeyer::stop(int64_t at_ns, std::vector<KeyEdge>& out) {
  dit_ = dah_ = false;
  dit_memory_ = dah_memory_ = false;
  phase_ = Phase::idle;
  hand_ = hand_raw_ = false;
  settle_ns_ = std::numeric_limits<int64_t>::min();
  emit(at_ns, out);
}

}  // namespace kv
