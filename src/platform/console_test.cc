#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::ms;
using testing::seconds;
using testing::tick_counts;

TEST(ConsoleKeys, CapsLockRaisesTypedLettersOnly) {
  FakePlatform p;
  p.keyboard.type("aZ1ñ"_cp437);
  EXPECT_EQ(p.console.poll_key(), "a");
  p.console.set_caps_lock(true);
  EXPECT_EQ(p.console.poll_key(), "Z");
  EXPECT_EQ(p.console.poll_key(), "1");
  EXPECT_EQ(p.console.poll_key(), "Ñ"_cp437);  // ñ typed, Ñ delivered
  EXPECT_EQ(p.console.poll_key(), "");
}

TEST(ConsoleKeys, ProgrammedFunctionKeysDeliverTheirTextUnraised) {
  FakePlatform p;
  p.console.set_caps_lock(true);
  p.console.program_function_key(1, "j");
  p.console.program_function_key(12, "u");
  p.keyboard.press(extended_key(scan::kF1));
  p.keyboard.press(extended_key(scan::kF12));
  p.keyboard.press(extended_key(function_key_scan(2)));  // not programmed
  EXPECT_EQ(p.console.poll_key(), "j");
  EXPECT_EQ(p.console.poll_key(), "u");
  EXPECT_EQ(p.console.poll_key(), extended_key(60));
}

TEST(ConsoleKeys, PollNeverWaits) {
  FakePlatform p;
  p.keyboard.press_at(seconds(1), "x");
  EXPECT_EQ(p.console.poll_key(), "");
  EXPECT_EQ(p.clock.now(), 0);
  EXPECT_EQ(p.console.wait_key(), "x");
  EXPECT_EQ(p.clock.now(), seconds(1));
}

// Keys typed ahead wait in order, but an Escape goes before them: what was
// typed, programmed or put back before it is dropped; Escapes are kept.
TEST(ConsoleKeys, EscapeDropsWhatWaitsBeforeIt) {
  FakePlatform p;
  p.console.program_function_key(1, "CQ DE");
  p.keyboard.type_at(0, "XYZ");
  p.keyboard.press_at(0, extended_key(scan::kF1));
  EXPECT_EQ(p.console.poll_key(), "X");
  EXPECT_FALSE(p.console.escape_pending());
  p.console.unread("X");
  p.keyboard.press_at(0, "\x1b");
  p.keyboard.press_at(0, "\x1b");
  p.keyboard.press_at(ms(10), "A");  // typed after the Escapes
  EXPECT_TRUE(p.console.escape_pending());
  EXPECT_EQ(p.console.poll_key(), "\x1b");
  EXPECT_EQ(p.console.poll_key(), "\x1b");
  EXPECT_EQ(p.console.poll_key(), "");
  EXPECT_EQ(p.console.poll_key_for(20), "A");
}

TEST(ConsoleKeys, EscapeCutsInBetweenTheCharactersOfAFunctionKey) {
  FakePlatform p;
  p.console.program_function_key(1, "CQ DE");
  p.keyboard.press(extended_key(scan::kF1));
  EXPECT_EQ(p.console.poll_key(), "C");
  p.keyboard.press_at(0, "\x1b");
  EXPECT_EQ(p.console.poll_key(), "\x1b");
  EXPECT_EQ(p.console.poll_key(), "");
}

TEST(ConsoleKeys, PollForWaitsAtMostItsTimeout) {
  FakePlatform p;
  p.keyboard.press_at(ms(80), "x");
  EXPECT_EQ(p.console.poll_key_for(20), "");
  EXPECT_EQ(p.clock.now(), ms(20));
  EXPECT_EQ(p.console.poll_key_for(500), "x");  // a long wait ends with the key
  EXPECT_EQ(p.clock.now(), ms(80));
  EXPECT_EQ(p.console.poll_key_for(3000), "");  // and sleeps all of its time
  EXPECT_EQ(p.clock.now(), ms(80) + ms(3000));
}

TEST(ConsoleWait, SecondsOrKeyLeavesTheKeyUnread) {
  FakePlatform p;
  p.keyboard.press_at(seconds(2), "\x1b");
  p.console.wait_seconds_or_key(5);
  EXPECT_EQ(p.clock.now(), seconds(2));
  EXPECT_EQ(p.console.poll_key(), "\x1b");
}

TEST(ConsoleWait, SecondsAreRoundedHalfToEven) {
  FakePlatform p;
  p.console.wait_seconds_or_key(2.5);
  EXPECT_NEAR(counts_to_seconds(p.clock.now()), 2.0, 0.005);
  p.console.wait_seconds_or_key(3.5);
  EXPECT_NEAR(counts_to_seconds(p.clock.now()), 6.0, 0.005);
}

TEST(ConsoleWait, ZeroWaitsForAKey) {
  FakePlatform p;
  p.keyboard.press_at(seconds(600), "k");
  p.console.wait_seconds_or_key(0);
  EXPECT_EQ(p.clock.now(), seconds(600));
  EXPECT_EQ(p.console.poll_key(), "k");
}

// Counts the reads that come back empty: each is the program waking for
// nothing while it waits.
struct WakeCountingKeyboard : Keyboard {
  explicit WakeCountingKeyboard(Keyboard& k) : inner(k) {}
  std::string read_key(int timeout_ms) override {
    std::string k = inner.read_key(timeout_ms);
    if (k.empty()) ++empty_reads;
    return k;
  }
  Keyboard& inner;
  int empty_reads = 0;
};

TEST(ConsoleWait, AWaitForAKeyDoesNotWakeWhileNoneComes) {
  // A screen that waits for a key, left for a quarter of an hour.
  struct Case {
    const char* what;
    void (*wait)(Console&);
  };
  const Case cases[] = {
      {"wait_key", [](Console& c) { c.wait_key(); }},
      {"a page pause with no end", [](Console& c) { c.wait_seconds_or_key(0); }},
      {"a pause of an hour", [](Console& c) { c.wait_seconds_or_key(3600); }},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    WakeCountingKeyboard keys(p.keyboard);
    Platform platform{p.display, keys, p.tone, p.wall, p.launcher, p.files};
    Console console(platform);
    p.keyboard.press_at(seconds(900), "k");
    c.wait(console);
    EXPECT_EQ(p.clock.now(), seconds(900)) << c.what;
    EXPECT_EQ(keys.empty_reads, 0) << c.what;
  }
}

TEST(ConsoleLine, EchoEditAndEnter) {
  FakePlatform p;
  p.console.set_caps_lock(true);
  p.console.program_function_key(9, "r");
  p.keyboard.type("cq");
  p.keyboard.press(extended_key(function_key_scan(9)));
  p.keyboard.type("x\b!\r");
  std::string line = p.console.read_line("NOMBRE>");
  EXPECT_EQ(line, "CQr!");
  EXPECT_EQ(p.row(1), "NOMBRE>CQr!");
  EXPECT_EQ(p.screen().row(), 2);
  EXPECT_EQ(p.screen().col(), 1);
}

// What is shown is what is held: after Escape the old text is gone from the
// screen too, however much longer it was than what follows.
TEST(ConsoleLine, EscapeEmptiesTheFieldOnScreen) {
  FakePlatform p;
  p.keyboard.type("ABCDEF\x1b");
  p.keyboard.type("XY\r");
  EXPECT_EQ(p.console.read_line("INGRESAR MEMORIA 6>"), "XY");
  EXPECT_EQ(p.row(1), "INGRESAR MEMORIA 6>XY");
}

TEST(ConsoleLine, EscapeClearsAndMaxLengthHolds) {
  FakePlatform p;
  p.keyboard.type(
      "abc\x1b"
      "defgh\r");
  EXPECT_EQ(p.console.read_line("?", 3), "def");
  EXPECT_EQ(p.row(1), "?def");
}

TEST(ConsoleClock, DateTimeAndTimer) {
  FakePlatform p;
  p.wall.start = LocalTime{2026, 3, 7, 9 * 3600.0 + 5 * 60 + 7.5};
  EXPECT_EQ(p.console.date_text(), "07/03/2026");
  EXPECT_EQ(p.console.time_text(), "09:05:07");
  // The timer moves in steps of 65536 / 1193182 s.
  float t0 = p.console.timer();
  p.clock.advance(ms(10));
  EXPECT_EQ(p.console.timer(), t0);
  p.clock.advance(ms(60));
  EXPECT_GT(p.console.timer(), t0);
  EXPECT_FLOAT_EQ(timer_value(1.0), static_cast<float>(18.0 * 65536.0 / 1193182.0));
}

// The fake keeps the tone-output contract: a request returns when the one
// before it ends, and 0 ticks cuts at once.
TEST(FakeToneOutput, RunsOneToneAheadAndCuts) {
  FakePlatform p;
  p.console.tone(800, 1);
  EXPECT_EQ(p.clock.now(), 0);
  p.console.gap(9000, 2);
  EXPECT_EQ(p.clock.now(), tick_counts(1));
  p.console.tone(800.5, 1);
  EXPECT_EQ(p.clock.now(), tick_counts(1) + tick_counts(2));
  p.console.gap(9000, 0);  // cut: no wait
  EXPECT_EQ(p.clock.now(), tick_counts(1) + tick_counts(2));
  p.console.tone(700, 1);
  EXPECT_EQ(p.clock.now(), tick_counts(1) + tick_counts(2));
  EXPECT_EQ(testing::describe(p.tone.tones), "T800x1 S9000x2 T800x1 S9000x0 T700x1");
}

TEST(ConsoleBell, WaitsForTheToneOutput) {
  FakePlatform p;
  p.console.tone(800, 1);
  p.console.bell();
  EXPECT_EQ(p.clock.now(), tick_counts(1));
  EXPECT_EQ(p.display.bells, 1);
}

TEST(ConsoleChild, HandsOverTerminalAndAudio) {
  FakePlatform p;
  std::string error;
  EXPECT_EQ(p.console.run_child("kv39", {}, error), 0);
  EXPECT_EQ(p.display.suspends, 1);
  EXPECT_EQ(p.display.resumes, 1);
  EXPECT_EQ(p.tone.releases, 1);
  EXPECT_EQ(p.tone.reacquires, 1);
  p.launcher.fail_message = "no se encuentra kv39";
  EXPECT_EQ(p.console.run_child("kv39", {}, error), -1);
  EXPECT_EQ(error, "no se encuentra kv39");
  ASSERT_EQ(p.launcher.calls.size(), 2u);
}

}  // namespace
}  // namespace kv
