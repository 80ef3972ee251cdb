// The fake platform every test runs on: a virtual clock counted in PC timer
// counts (1193182 a second), keys scheduled at virtual times, every tone
// request recorded with its start, launcher calls recorded. Nothing sleeps:
// waiting moves the virtual clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/ports.h"
#include "platform/ticks.h"
#include "testing/fake_files.h"

namespace kv::testing {

// Virtual time in PC timer counts.
inline constexpr int64_t ms(double milliseconds) {
  return static_cast<int64_t>(milliseconds * static_cast<double>(kTimerHz) / 1000.0 + 0.5);
}
inline constexpr int64_t seconds(double s) {
  return ms(s * 1000.0);
}
// Counts of a duration in ticks, as the tone output plays it.
inline int64_t tick_counts(float ticks) {
  return steps_to_counts(tick_steps(ticks));
}

class VirtualClock {
 public:
  int64_t now() const { return now_; }
  void advance_to(int64_t t) {
    if (t > now_) now_ = t;
  }
  void advance(int64_t d) { now_ += d > 0 ? d : 0; }

 private:
  int64_t now_ = 0;
};

// A tone request as the fake tone output received it.
struct RecordedTone {
  int64_t start = 0;  // virtual time the sound started
  ToneRequest request;
  bool operator==(const RecordedTone&) const = default;
};

class FakeToneOutput : public ToneOutput {
 public:
  explicit FakeToneOutput(VirtualClock& clock) : clock_(clock) {}
  void sound(const ToneRequest& request) override;
  // Each request recorded as sound() records it; the run's length noted.
  void sound_each(std::span<const ToneRequest> requests) override {
    runs.push_back(requests.size());
    ToneOutput::sound_each(requests);
  }
  void drain() override { clock_.advance_to(end_); }
  void release() override { ++releases; }
  void reacquire() override { ++reacquires; }

  // When what has been requested so far ends.
  int64_t end() const { return end_; }

  std::vector<RecordedTone> tones;  // every request, in order
  std::vector<size_t> runs;         // the length of each run handed over at once
  int releases = 0, reacquires = 0;
  // Called after each request has been recorded (tests may look at the screen).
  std::function<void(const RecordedTone&)> on_sound;

 private:
  VirtualClock& clock_;
  int64_t end_ = 0;
};

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(VirtualClock& clock) : clock_(clock) {}
  std::string read_key(int timeout_ms) override;
  // As the real keyboard: an Escape that has arrived by now drops the keys
  // that arrived before it and were not read.
  bool escape_waiting() override;

  // Schedules keys to arrive at virtual time `at` (in order, after earlier ones).
  // An Escape scheduled in the middle of a tone arrives while it sounds: the
  // tone output moves the clock.
  void press_at(int64_t at, std::string key);
  // Keys that arrive at `at` (a paste): each character of `text` is one key.
  void type_at(int64_t at, const std::string& text);
  // A key typed now by someone who waits for the program: an Escape (and
  // what is pressed after it) arrives only once every key before it has been
  // read, so it drops nothing. press_at() is for an Escape that cuts in.
  void press(std::string key);
  // press() for each character of `text`.
  void type(const std::string& text);
  bool empty() const { return keys_.empty() && after_read_.empty(); }
  // When the keyboard runs dry and something waits for a key, the test is
  // stuck: after this much virtual waiting read_key throws. 0 = never.
  int64_t idle_limit = seconds(3600);
  // When the next edge of a key comes (virtual time; INT64_MAX: none): it
  // ends a wait for keys, as the real keyer wakes the terminal. Null: no key.
  std::function<int64_t()> next_wake;
  int reads = 0;  // calls of read_key()

 private:
  void drop_before_escape();
  void release_typed();  // the next of after_read_, once nothing arrived waits

  // Keys from type() that arrive once the keyboard has been read empty.
  std::deque<std::string> after_read_;

  VirtualClock& clock_;
  std::multimap<int64_t, std::string> keys_;
  int64_t idle_since_ = -1;
};

// Thrown by FakeKeyboard when a program waits for keys the test never gives.
struct KeyboardExhausted : std::runtime_error {
  KeyboardExhausted() : std::runtime_error("program waited for a key that never came") {}
};

class FakeDisplay : public Display {
 public:
  void present(const Screen&) override { ++presents; }
  void bell() override { ++bells; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  void notice(std::string_view text) override { notices.emplace_back(text); }
  void leave_message(std::string_view text) override { left_messages.emplace_back(text); }
  bool has_colours() const override { return colours; }
  bool colours = true;  // false: a monochrome display
  int presents = 0, bells = 0, suspends = 0, resumes = 0;
  std::vector<std::string> notices, left_messages;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(VirtualClock& clock) : clock_(clock) {}
  LocalTime now() override;
  // The local time at virtual time 0.
  LocalTime start{2026, 12, 22, 12 * 3600.0};

 private:
  VirtualClock& clock_;
};

class FakeLauncher : public Launcher {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
  };
  int run(const std::string& program, const std::vector<std::string>& args,
          std::string& error) override;
  std::vector<Call> calls;
  int status = 0;                           // what run() returns
  std::string fail_message;                 // non-empty: run() fails to start with this
  std::string reason;                       // what the child says when it ends with an error
  std::function<void(const Call&)> on_run;  // stands in for the child
};

// Everything bundled, with a Console on top.
struct FakePlatform {
  FakePlatform();
  VirtualClock clock;
  FakeToneOutput tone{clock};
  FakeKeyboard keyboard{clock};
  FakeDisplay display;
  FakeClock wall{clock};
  FakeLauncher launcher;
  FakeFiles files;
  Platform platform = platform_with(display);
  Console console{platform};

  // This platform with another display (or other files) in its place; the
  // one place tests build a Platform.
  Platform platform_with(Display& d) { return platform_with(d, files); }
  Platform platform_with(Display& d, Files& f) {
    return Platform{d, keyboard, tone, wall, launcher, f};
  }

  Screen& screen() { return console.screen(); }
  // Screen row as text with trailing blanks removed.
  std::string row(int r) const;
};

// Readable form of recorded tones for test failure output and comparisons:
// "T800x1.0475" for a tone, "S9000x3.1425" for a gap.
std::string describe(const ToneRequest& r);
std::string describe(const std::vector<RecordedTone>& tones);

}  // namespace kv::testing
