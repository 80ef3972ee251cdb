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

void FakeKeyboard::type(const std::string& text) {
  for (char c : text) press(std::string(1, c));
}

std::string FakeKeyboard::read_key(int timeout_ms) {
  const int64_t now = clock_.now();
  if (!keys_.empty() && keys_.begin()->first <= now) {
    std::string k = keys_.begin()->second;
    keys_.erase(keys_.begin());
    idle_since_ = -1;
    return k;
  }
  const int64_t deadline = now + ms(timeout_ms > 0 ? timeout_ms : 0);
  if (!keys_.empty() && keys_.begin()->first <= deadline) {
    clock_.advance_to(keys_.begin()->first);
    std::string k = keys_.begin()->second;
    keys_.erase(keys_.begin());
    idle_since_ = -1;
    return k;
  }
  clock_.advance_to(deadline);
  if (keys_.empty() && timeout_ms > 0 && idle_limit > 0) {
    if (idle_since_ < 0) idle_since_ = now;
    if (clock_.now() - idle_since_ > idle_limit) throw KeyboardExhausted();
  }
  return {};
}

LocalTime FakeClock::now() {
  LocalTime t = start;
  t.seconds_since_midnight += counts_to_seconds(clock_.now());
  while (t.seconds_since_midnight >= 86400.0) {
    t.seconds_since_midnight -= 86400.0;
    ++t.day;  // good enough for tests that cross one midnight
  }
  return t;
}

int FakeLauncher::run(const std::string& program, const std::vector<std::string>& args,
                      std::string& error) {
  calls.push_back(Call{program, args});
  if (!fail_message.empty()) {
    error = fail_message;
    return -1;
  }
  if (on_run) on_run(calls.back());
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
  out << (r.silent ? 'S' : 'T') << r.hz << 'x' << (r.ticks < 0 ? "-" : "") << number_digits(r.ticks);
  return out.str();
}

std::string describe(const std::vector<RecordedTone>& tones) {
  std::string out;
  for (const auto& t : tones) {
    if (!out.empty()) out += ' ';
    out += describe(t.request);
  }
  return out;
}

}  // namespace kv::testing
