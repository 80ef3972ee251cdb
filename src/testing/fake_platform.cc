/*
 * Stands in for sound, keyboard, wall clock and program launching in tests, with time taken from a
 * virtual clock. Nothing sleeps: a tone request or a key wait moves the clock forward to the
 * moment it would have ended. Keys are queued by due time, while typed Escapes and what follows
 * them are held back in after_read_ until no queued key is due. Tones and launches are recorded
 * for tests to check, and describe() turns tones into compact text.
 */
#include "testing/fake_platform.h"

#include <cstdio>
#include <sstream>

#include "platform/number_format.h"

namespace kv::testing {

void FakeToneOutput::sound(const ToneRequest& request) {
  // The call returns when this request starts: the end of the one before.
  int64_t start = end_ > clock_.now() ? end_ : clock_.now();
  if (request.ticks == 0.0f) {
    // A cut: whatever sounds stops now.
    start = clock_.now();
    end_ = start;
  } else {
    end_ = start + tick_counts(request.ticks);
  }
  clock_.advance_to(start);
  tones.push_back(RecordedTone{start, request});
  if (on_sound) on_sound(tones.back());
}

void FakeKeyboard::press_at(int64_t at, std::string key) {
  keys_.emplace(at, std::move(key));  // equal times keep insertion order
}

void FakeKeyboard::type_at(int64_t at, const std::string& text) {
  for (char c : text) press_at(at, std::string(1, c));
}

void FakeKeyboard::press(std::string key) {
  // Once an Escape is held, later keys must queue behind it, or they would overtake it.
  if (key == "\x1b" || !after_read_.empty()) {
    after_read_.push_back(std::move(key));
  } else {
    press_at(clock_.now(), std::move(key));
  }
}

void FakeKeyboard::type(const std::string& text) {
  for (char c : text) press(std::string(1, c));
}

void FakeKeyboard::release_typed() {
  if (after_read_.empty()) return;
  // Keys already due must be read first, since a released Escape would make drop_before_escape
  // discard them.
  if (!keys_.empty() && keys_.begin()->first <= clock_.now()) return;
  // An Escape and the keys after it, up to the next Escape.
  do {
    press_at(clock_.now(), std::move(after_read_.front()));
    after_read_.pop_front();
  } while (!after_read_.empty() && after_read_.front() != "\x1b");
}

void FakeKeyboard::drop_before_escape() {
  release_typed();
  const int64_t now = clock_.now();
  auto last_escape = keys_.end();
  for (auto it = keys_.begin(); it != keys_.end() && it->first <= now; ++it)
    if (it->second == "\x1b") last_escape = it;
  if (last_escape == keys_.end()) return;
  // Earlier Escapes survive: due keys a, Esc, b, Esc, c become Esc, Esc, c. Keys due in the future
  // are not touched.
  for (auto it = keys_.begin(); it != last_escape;)
    it = it->second == "\x1b" ? std::next(it) : keys_.erase(it);
}

bool FakeKeyboard::escape_waiting() {
  // The Escape stays queued for read_key, but the keys before it are dropped even by this check.
  drop_before_escape();
  return !keys_.empty() && keys_.begin()->first <= clock_.now() && keys_.begin()->second == "\x1b";
}

std::string FakeKeyboard::read_key(int timeout_ms) {
  ++reads;
  drop_before_escape();
  const int64_t now = clock_.now();
  if (!keys_.empty() && keys_.begin()->first <= now) {
    std::string k = keys_.begin()->second;
    keys_.erase(keys_.begin());
    idle_since_ = -1;
    return k;
  }
  int64_t deadline = now + ms(timeout_ms > 0 ? timeout_ms : 0);
  // next_wake can shorten the wait but not extend it, and the max keeps the deadline from falling
  // before now.
  if (next_wake) deadline = std::max(now, std::min(deadline, next_wake()));
  release_typed();
  if (!keys_.empty() && keys_.begin()->first <= deadline) {
    clock_.advance_to(keys_.begin()->first);
    std::string k = keys_.begin()->second;
    keys_.erase(keys_.begin());
    idle_since_ = -1;
    return k;
  }
  clock_.advance_to(deadline);
  // Idle time runs from the start of the first fruitless wait, across calls, until a key is
  // returned. Throwing past the limit ends a test that would otherwise wait for input forever.
  if (empty() && timeout_ms > 0 && idle_limit > 0) {
    if (idle_since_ < 0) idle_since_ = now;
    if (clock_.now() - idle_since_ > idle_limit) throw KeyboardExhausted();
  }
  return {};
}

LocalTime FakeClock::now() {
  LocalTime t = start;
  t.seconds_since_midnight += counts_to_seconds(clock_.now());
  // A start of 86390 seconds plus 20 elapsed gives 10 seconds on the next day.
  while (t.seconds_since_midnight >= 86400.0) {
    t.seconds_since_midnight -= 86400.0;
    ++t.day;  // good enough for tests that cross one midnight
  }
  return t;
}

int FakeLauncher::run(const std::string& program, const std::vector<std::string>& args,
                      std::string& error) {
  calls.push_back(Call{program, args});
  // A failed launch is still recorded, but on_run is not called.
  if (!fail_message.empty()) {
    error = fail_message;
    return -1;
  }
  if (on_run) on_run(calls.back());
  // Read after on_run, so a status or reason set by that hook takes effect; error is untouched
  // unless status is positive.
  if (status > 0) error = reason;
  return status;
}

FakePlatform::FakePlatform() = default;

std::string FakePlatform::row(int r) const {
  std::string s = const_cast<FakePlatform*>(this)->console.screen().row_text(r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string describe(const ToneRequest& r) {
  std::ostringstream out;
  // The minus sign is written here, ahead of the digits.
  out << (r.silent ? 'S' : 'T') << r.hz << 'x' << (r.ticks < 0 ? "-" : "")
      << number_digits(r.ticks);
  return out.str();
}

std::string describe(const std::vector<RecordedTone>& tones) {
  std::string out;
  for (const auto& t : tones) {
    if (!out.empty()) out += ' ';
    // Start times are left out, so equal text does not prove equal timing.
    out += describe(t.request);
  }
  return out;
}

}  // namespace kv::testing
