#include "contest/contest_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "copy/memory_history_store.h"
#include "morse/morse_table.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv {
namespace {

using testing::ms;
using testing::seconds;

std::string fkey(int n) {
  return extended_key(function_key_scan(n));
}

// Records every caller's sending with the virtual time it begins; a test's
// student may act on each as it comes.
struct RecordingAir : ContestAir {
  struct Heard {
    int64_t at = 0, end = 0;  // virtual time
    CallerSending sending;
  };
  explicit RecordingAir(testing::VirtualClock& c) : clock(c) {}
  void transmit(const CallerSending& s, double delay_s) override {
    const int64_t at = clock.now() + seconds(delay_s);
    heard.push_back({at, at + seconds(s.length_s), s});
    if (on_heard) on_heard(heard.back());
  }
  void end() override { ++ends; }
  testing::VirtualClock& clock;
  std::vector<Heard> heard;
  std::function<void(const Heard&)> on_heard;
  int ends = 0;
};

struct ContestTest : ::testing::Test {
  ContestTest() {
    s.settings = testing::test_settings();
    s.settings.pileup_low_hz = 500;
    s.settings.pileup_high_hz = 900;
    options.minutes = 2;
    options.my_call = "EA4ZZ";
    options.seed = 11;
    options.air = &air;
    options.history = &history;
    options.version = "1.0.0";
  }
  ContestResult run() {
    // A key for the score screen, once the run is surely over.
    f.keyboard.press_at(seconds(options.minutes * 60.0 + 30), "x");
    return run_contest(s, options);
  }
  // The tones of the student's station from `from` on: its tone, not the callers'.
  std::string tones_from(size_t from, size_t count) {
    std::vector<testing::RecordedTone> t(
        f.tone.tones.begin() + static_cast<long>(from),
        f.tone.tones.begin() + static_cast<long>(std::min(f.tone.tones.size(), from + count)));
    return testing::describe(t);
  }

  testing::FakePlatform f;
  Session s{f.console, practice_table()};
  RecordingAir air{f.clock};
  MemoryHistoryStore history;
  ContestOptions options;
};

TEST_F(ContestTest, AWholeRunOfTwoMinutesEndsWhenTheTimeRunsOut) {
  // F1 calls CQ at the working speed (20 WPM: a dot of 1.0475 ticks) on the
  // configured tone, and nothing else is done.
  f.keyboard.press_at(ms(500), fkey(1));
  const ContestResult r = run();
  ASSERT_GE(f.tone.tones.size(), 4u);
  EXPECT_EQ(tones_from(0, 4), "T800x3.1425 S20000x1.0475 T800x1.0475 S20000x1.0475");  // C
  EXPECT_EQ(f.tone.tones[0].start, ms(500));
  EXPECT_FALSE(air.heard.empty());  // they called
  for (const auto& h : air.heard) EXPECT_GE(h.at, f.tone.end());
  EXPECT_EQ(air.ends, 1);
  EXPECT_TRUE(r.log.empty());
  EXPECT_FALSE(r.unworked.empty());
  // The score screen, up when the two minutes had passed.
  EXPECT_EQ(f.row(1).find("RESULTADO DEL CONCURSO") != std::string::npos, true) << f.row(1);
  EXPECT_NE(f.row(26).find("DIGITE UNA TECLA PARA TERMINAR"), std::string::npos);
  EXPECT_EQ(history.text,
            std::string(kContestHeader) + "\n2026-12-22T12:00:00,2,20,EA4ZZ,0,0,0,0,0,0\n");
  EXPECT_EQ(r.cabrillo_name, "concurso-2026-12-22-1200.log");
  EXPECT_NE(f.files.read("concurso-2026-12-22-1200.log").find("CALLSIGN: EA4ZZ\r\n"),
            std::string::npos);
  EXPECT_NE(f.row(28).find("REGISTRO CABRILLO: concurso-2026-12-22-1200.log"), std::string::npos);
}

// A student who copies every caller right: types the call it heard and
// Enter (the call and the exchange go out), then the number of the answer
// and Enter (logged, TU). The number of the QSOs in `wrong_number` is
// typed one off.
struct Student {
  Student(testing::FakePlatform& platform, RecordingAir& air, int count,
          std::set<int> wrong_number = {})
      : f(platform), wrong(std::move(wrong_number)), qsos(count) {
    air.on_heard = [this](const RecordingAir::Heard& h) { hear(h); };
  }
  void hear(const RecordingAir::Heard& h) {
    if (done >= qsos) return;
    const std::string& text = h.sending.text;
    const int64_t after = h.end + ms(300);
    if (working < 0 && text.find("5NN") == std::string::npos) {
      working = h.sending.caller;
      call = text.substr(text.rfind(' ') + 1);
      f.keyboard.type_at(after, call);
      f.keyboard.press_at(after, "\r");
    } else if (h.sending.caller == working && text.find("5NN") != std::string::npos) {
      std::string number = text.substr(text.rfind(' ') + 1);
      if (wrong.count(done)) number = std::to_string(std::stoi(number) + 1);
      f.keyboard.type_at(after, number);
      f.keyboard.press_at(after, "\r");
      working = -1;
      ++done;
    }
  }
  testing::FakePlatform& f;
  std::set<int> wrong;
  int qsos = 0, done = 0, working = -1;
  std::string call;
};

TEST_F(ContestTest, CallsCopiedRightAreLoggedAWrongNumberIsAnErrorOnTheScoreScreen) {
  Student student(f, air, 2, {1});
  f.keyboard.press_at(ms(500), fkey(1));
  const ContestResult r = run();
  ASSERT_EQ(r.log.size(), 2u);
  EXPECT_TRUE(r.log[0].right());
  EXPECT_FALSE(r.log[1].right());
  EXPECT_TRUE(r.log[1].call_right());
  EXPECT_EQ(r.score.points, 1);
  EXPECT_EQ(r.score.multipliers, 1);
  EXPECT_EQ(r.score.score(), 1);
  EXPECT_EQ(r.log[0].serial_sent, 1);
  EXPECT_EQ(r.log[1].serial_sent, 2);
  // The error shows what was logged and what the station sent.
  const LoggedQso& bad = r.log[1];
  bool shown = false;
  for (int row = 4; row < 24; ++row)
    shown = shown || (f.row(row).find(bad.call) != std::string::npos &&
                      f.row(row).find(bad.number) != std::string::npos &&
                      f.row(row).find(" " + std::to_string(bad.true_number)) != std::string::npos);
  EXPECT_TRUE(shown);
  EXPECT_NE(f.row(6).find("CON ERRORES           1"), std::string::npos) << f.row(6);
  // The student's exchange went out after the Enter: his call, 5NN, 001.
  const std::string log = f.files.read("concurso-2026-12-22-1200.log");
  EXPECT_NE(log.find("EA4ZZ         599 001    " + r.log[0].call), std::string::npos) << log;
  EXPECT_NE(history.text.find(",2,20,EA4ZZ,2,1,1,1,1,"), std::string::npos) << history.text;
}

TEST_F(ContestTest, EscapeStopsTheSendingAndASecondOneEndsTheRun) {
  f.keyboard.press_at(ms(500), fkey(1));
  f.keyboard.press_at(ms(1500), "\x1b");
  f.keyboard.press_at(ms(3000), "\x1b");
  run();
  // The CQ was cut a second in.
  ASSERT_FALSE(f.tone.tones.empty());
  const auto cut = std::find_if(f.tone.tones.begin(), f.tone.tones.end(),
                                [](const auto& t) { return t.request.ticks == 0.0f; });
  ASSERT_NE(cut, f.tone.tones.end());
  EXPECT_LE(cut->start, ms(1500) + ms(200));
  EXPECT_TRUE(air.heard.empty());  // nobody heard a whole CQ
  EXPECT_NE(f.row(1).find("RESULTADO DEL CONCURSO"), std::string::npos);
  EXPECT_NE(history.text.find("T12:00:00,2,20,EA4ZZ,0,0,0"), std::string::npos);
}

TEST_F(ContestTest, TheFieldsAreEditedWithBackspaceAndTheArrows) {
  const auto key = [this](const std::string& k) { f.keyboard.press_at(ms(100), k); };
  const auto scan_key = [&](unsigned char code) { key(extended_key(code)); };
  f.keyboard.type_at(ms(100), "ea4xyx");
  key("\b");
  key("z");  // EA4XYZ
  scan_key(scan::kLeft);
  scan_key(scan::kLeft);
  key("#");                 // no callsign character
  key("q");                 // EA4XQYZ
  scan_key(scan::kDelete);  // EA4XQZ
  scan_key(scan::kHome);
  scan_key(scan::kDelete);             // A4XQZ
  key(" ");                            // to the number
  f.keyboard.type_at(ms(100), "1a2");  // digits only: 12
  scan_key(scan::kLeft);
  key("0");             // 102
  scan_key(scan::kUp);  // back to the call, at its end
  key("k");             // A4XQZK
  key(fkey(3));         // TU: logged as typed
  f.keyboard.press_at(seconds(20), "\x1b");
  f.keyboard.press_at(seconds(21), "\x1b");
  const ContestResult r = run();
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].call, "A4XQZK");
  EXPECT_EQ(r.log[0].number, "102");
  EXPECT_EQ(f.tone.tones[0].start, ms(100));  // only the TU went out, at once
}

TEST_F(ContestTest, PlusAndMinusChangeTheSpeedOfWhatIsSentNext) {
  std::vector<int> key_speeds;  // a key's keyer follows them too
  options.key_wpm = [&](int wpm) { key_speeds.push_back(wpm); };
  f.keyboard.press_at(ms(100), "+");
  f.keyboard.press_at(ms(100), "+");
  f.keyboard.press_at(ms(200), fkey(4));  // the student's call: E is one dot
  f.keyboard.press_at(seconds(10), "-");
  f.keyboard.press_at(seconds(10), "-");
  f.keyboard.press_at(seconds(10), "-");
  f.keyboard.press_at(seconds(11), fkey(6));  // B4: B is a dash first
  f.keyboard.press_at(seconds(20), "\x1b");
  f.keyboard.press_at(seconds(21), "\x1b");
  run();
  EXPECT_EQ(testing::describe(f.tone.tones[0].request), "T800x.9522728");  // 20.95 / 22
  const auto b4 = std::find_if(f.tone.tones.begin(), f.tone.tones.end(),
                               [](const auto& t) { return t.start >= seconds(11); });
  ASSERT_NE(b4, f.tone.tones.end());
  EXPECT_EQ(testing::describe(b4->request), "T800x3.307895");  // three dots at 19 WPM
  EXPECT_NE(history.text.find(",2,19,EA4ZZ,"), std::string::npos) << history.text;
  EXPECT_EQ(key_speeds, (std::vector<int>{21, 22, 21, 20, 19}));
}

TEST_F(ContestTest, AHistoryThatCannotBeWrittenIsSaidOnTheScoreScreen) {
  history.fail = "No space left on device";
  f.keyboard.press_at(ms(100), "\x1b");
  f.keyboard.press_at(ms(200), "\x1b");
  run();
  EXPECT_NE(f.row(29).find("NO SE ANOTO EL HISTORIAL: No space left on device"), std::string::npos)
      << f.row(29);
}

TEST_F(ContestTest, WithAKeyTheDecodersTextIsSentAndLogged) {
  // The keyer sounds the sidetone itself: the run sounds nothing. What the
  // decoder reads is taken as the message: a CQ, then the first caller's
  // call with the exchange, then TU once the number is typed.
  std::vector<std::pair<int64_t, std::string>> keyed = {{ms(500), "CQ TEST EA4ZZ"}};
  options.keyed_text = [&]() -> std::string {
    std::string out;
    while (!keyed.empty() && keyed.front().first <= f.clock.now()) {
      out += keyed.front().second;
      keyed.erase(keyed.begin());
    }
    return out;
  };
  int caller = -1;
  std::string call;
  air.on_heard = [&](const RecordingAir::Heard& h) {
    const std::string& text = h.sending.text;
    if (caller < 0) {
      caller = h.sending.caller;
      call = text.substr(text.rfind(' ') + 1);
      f.keyboard.type_at(h.end + ms(200), call);
      keyed.push_back({h.end + ms(300), call + " 5NN 001"});
    } else if (h.sending.caller == caller && text.find("5NN") != std::string::npos) {
      f.keyboard.press_at(h.end + ms(200), " ");
      f.keyboard.type_at(h.end + ms(200), text.substr(text.rfind(' ') + 1));
      keyed.push_back({h.end + ms(400), "TU EA4ZZ"});
      caller = 1000;  // done
    }
  };
  f.keyboard.press_at(seconds(60), "\x1b");
  f.keyboard.press_at(seconds(61), "\x1b");
  const ContestResult r = run();
  EXPECT_TRUE(f.tone.tones.empty());
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].call, call);
  EXPECT_TRUE(r.log[0].right());
}

TEST_F(ContestTest, TheLogOfAnotherRunInTheSameMinuteIsKept) {
  f.files.write("concurso-2026-12-22-1200.log", "an earlier run");
  f.files.write("concurso-2026-12-22-1200-2.log", "and another");
  f.keyboard.press_at(ms(100), "\x1b");
  f.keyboard.press_at(ms(200), "\x1b");
  const ContestResult r = run();
  EXPECT_EQ(r.cabrillo_name, "concurso-2026-12-22-1200-3.log");
  EXPECT_EQ(f.files.read("concurso-2026-12-22-1200.log"), "an earlier run");
  EXPECT_EQ(f.files.read("concurso-2026-12-22-1200-2.log"), "and another");
  EXPECT_NE(f.files.read("concurso-2026-12-22-1200-3.log").find("START-OF-LOG: 3.0"),
            std::string::npos);
}

TEST(ContestOptions, MinutesAndCallThatCannotBeUsedGiveANoticeAndTheDefault) {
  std::string notice;
  EXPECT_EQ(contest_minutes("", notice), 10);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(contest_minutes("2", notice), 2);
  for (const char* bad : {"0", "x", "-3", "481", "1.5", "99999"}) {
    EXPECT_EQ(contest_minutes(bad, notice), 10) << bad;
    EXPECT_NE(notice.find(bad), std::string::npos) << notice;
  }
  EXPECT_EQ(contest_call("", notice), "Q0XYZ");
  EXPECT_EQ(contest_call("ea4zz", notice), "EA4ZZ");
  EXPECT_EQ(contest_call("EA8/G3ABC", notice), "EA8/G3ABC");
  for (const char* bad : {"EA", "NODIGIT", "EA4 ZZ", "/EA4ZZ", "EA4ZZ;rm"}) {
    EXPECT_EQ(contest_call(bad, notice), "Q0XYZ") << bad;
    EXPECT_FALSE(notice.empty());
  }
}

}  // namespace
}  // namespace kv
