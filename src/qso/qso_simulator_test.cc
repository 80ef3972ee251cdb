#include "qso/qso_simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qso/qso_cycle.h"
#include "qso/qso_testing.h"

namespace kv {
namespace {

using testing::QsoFixture;
using testing::seconds;

struct SimulatorFixture : QsoFixture {
  SimulatorFixture() {
    q.on_line = [this](const SentLine& l) {
      lines.push_back(l);
      status_row_before.push_back(p.row(60));
    };
  }
  // Runs the simulator with Escape pressed at `escape_at`; returns when it left.
  void run_until_escape(int64_t escape_at) {
    p.keyboard.press_at(escape_at, "\x1b");
    run_simulator(q);
  }
  void expect_voice_restored() const {
    EXPECT_EQ(s.settings.tone_hz, 800);
    EXPECT_EQ(s.settings.dot_ticks, kSpeedConstant / 20);
    EXPECT_EQ(s.settings.dash_ticks, kSpeedConstant / 20 * 3);
  }
  bool any_sound() const {
    for (const auto& t : p.tone.tones)
      if (!t.request.silent) return true;
    return false;
  }
  std::vector<std::string> status_row_before;  // row 60 as each line was handed over
};

TEST(ChooseKind, ByListenMode) {
  struct Case {
    float mode;
    bool stay_before;
    int draw, kind;
    bool stay_after;
  } cases[] = {
      {1, false, 3, 3, false}, {2, false, 2, 2, false}, {2, false, 5, 5, true},
      {2, true, 1, 5, true},   {4, false, 1, 5, true},  {3, false, 5, 5, true},
      {3, false, 4, 4, false},
  };
  for (const Case& k : cases) {
    QsoFixture f;
    f.script_draws();
    f.s.settings.listen_mode = k.mode;
    f.q.state.stay_in_pileup = k.stay_before;
    f.draws.set(1, 4, {k.draw});
    f.draws.set(1, 5, {k.draw});
    choose_kind(f.q);
    EXPECT_EQ(f.q.state.qso_kind, k.kind) << k.mode << " " << k.draw;
    EXPECT_EQ(f.q.state.stay_in_pileup, k.stay_after) << k.mode << " " << k.draw;
  }
}

TEST(Simulator, EscapeDuringALineRestoresTheVoice) {
  SimulatorFixture f;
  f.s.settings.vary_tone = 1;
  f.s.settings.vary_speed = 1;
  f.run_until_escape(seconds(40));
  ASSERT_FALSE(f.lines.empty());
  EXPECT_GE(f.p.tone.tones.back().start, seconds(39));
  EXPECT_LE(f.p.tone.tones.back().start, seconds(41));
  f.expect_voice_restored();
  EXPECT_EQ(f.s.screen().mode(), ScreenMode::graphics_80x60);
}

// Escape pressed during the first page pause is read by the speed draw of
// the first cast, before anything is sounded.
TEST(Simulator, EscapeDuringTheSpeedDrawLeavesBeforeAnySound) {
  SimulatorFixture f;
  f.s.settings.vary_speed = 1;
  f.s.settings.page_pause = 5;
  f.run_until_escape(seconds(2));
  EXPECT_TRUE(f.p.tone.tones.empty());
  EXPECT_EQ(f.p.clock.now(), seconds(2));
  f.expect_voice_restored();
}

// With page_pause 0 the simulator waits for a key first; the key stays for
// the next check, so Escape leaves before a character is sounded.
TEST(Simulator, EndlessPauseWaitsForAKey) {
  SimulatorFixture f;
  f.s.settings.page_pause = 0;
  f.run_until_escape(seconds(30));
  EXPECT_FALSE(f.any_sound());
  for (const auto& t : f.p.tone.tones) EXPECT_GE(t.start, seconds(30));
}

// Escape pressed during the page pause after a pile-up has closed is read at
// the end of that contact: nothing more is sent.
TEST(Simulator, EscapeAtTheEndOfAPileUpContact) {
  SimulatorFixture f;
  f.s.settings.listen_mode = 4;
  f.s.settings.page_pause = 300;
  dot_for_speed(f.s.settings, 40);
  int64_t escape_at = -1;
  f.q.on_line = [&](const SentLine& l) {
    f.lines.push_back(l);
    if (escape_at < 0 && l.text.find(", NW CL 73 DE") != std::string::npos) {
      escape_at = f.p.clock.now() + seconds(100);
      f.p.keyboard.press_at(escape_at, "\x1b");
    }
  };
  f.p.keyboard.idle_limit = 0;
  run_simulator(f.q);
  ASSERT_GT(escape_at, 0);
  EXPECT_NE(f.lines.back().text.find(", NW CL 73 DE"), std::string::npos);
  EXPECT_EQ(f.p.clock.now(), escape_at);
  EXPECT_LT(f.p.tone.end(), escape_at);
  EXPECT_EQ(f.s.settings.tone_hz, 800);
  EXPECT_EQ(f.s.settings.dot_ticks, kSpeedConstant / 40);
}

// A run in each listening mode: "POR FAVOR ESPERE" stands on row 60 before
// each new cast except while a pile-up goes on, and every pile-up runs to
// its sign-off before anything else starts.
TEST(Simulator, ModesAndPileUpsRunToTheirEnd) {
  for (float mode : {1.0f, 2.0f, 4.0f}) {
    SimulatorFixture f;
    f.s.settings.listen_mode = mode;
    f.s.settings.vary_tone = 1;
    f.s.settings.vary_speed = 1;
    f.run_until_escape(seconds(3 * 3600));
    int cqs = 0, pileups = 0;
    std::string dx;  // the DX of the pile-up in progress
    for (size_t i = 0; i < f.lines.size(); ++i) {
      const std::string& text = f.lines[i].text;
      const bool waited = f.status_row_before[i].find("POR FAVOR ESPERE") == 31;
      const bool cq = text.starts_with(" CQ CQ CQ DX DE");
      EXPECT_EQ(waited, cq) << "mode " << mode << ": " << text;
      if (cq) {
        ++cqs;
        EXPECT_EQ(dx, "") << "mode " << mode << ": a pile-up was left unfinished";
        const std::string call = text.substr(15, text.size() - 18);
        const std::string call1 = call.substr(0, call.size() / 2);
        const bool answered =
            i + 1 < f.lines.size() &&
            (f.lines[i + 1].text.starts_with(call1 + " DE") || f.lines[i + 1].text == " QRS PSE K");
        if (i + 1 < f.lines.size() && !answered) {
          dx = call1;
          ++pileups;
        }
      }
      if (text.find(", NW CL 73 DE") != std::string::npos) {
        EXPECT_EQ(text, text.substr(0, text.find(", NW CL")) + ", NW CL 73 DE" + dx + " @EE");
        dx.clear();
      }
      if (!dx.empty()) {
        EXPECT_EQ(text.find(" TNX FER"), std::string::npos) << text;
      }
    }
    EXPECT_GT(cqs, 3) << mode;
    EXPECT_EQ(pileups == 0, mode == 1) << mode;
    if (mode == 4) {
      EXPECT_EQ(pileups, cqs);
    }
    f.expect_voice_restored();
  }
}

// Values only a damaged settings file can hold: the simulator keeps playing
// and Escape still leaves after the character being sent (at most a
// couple of seconds at these speeds).
TEST(Simulator, DamagedSettingsNeverHang) {
  struct Case {
    const char* what;
    float low_hz, high_hz, min_wpm, max_wpm, mode, pause;
    double longest_character_s;
  } cases[] = {
      {"equal speeds", 500, 900, 20, 20, 4, 1, 1.5},
      {"low tone above high", 900, 500, 15, 25, 2, 1, 2},
      {"one tone", 600, 600, 15, 25, 1, 1, 2},
      {"listen mode 3", 500, 900, 15, 25, 3, 1, 2},
      {"no speeds: the slowest speed", 500, 900, 0, 0, 2, 1, 7.5},
      {"negative pause", 500, 900, 15, 25, 2, -1, 2},
  };
  for (const Case& k : cases) {
    SimulatorFixture f;
    PracticeSettings& st = f.s.settings;
    st.vary_tone = 1;
    st.vary_speed = 1;
    st.pileup_low_hz = k.low_hz;
    st.pileup_high_hz = k.high_hz;
    st.pileup_min_speed = k.min_wpm;
    st.pileup_max_speed = k.max_wpm;
    st.listen_mode = k.mode;
    st.page_pause = k.pause;
    f.run_until_escape(seconds(600));
    EXPECT_FALSE(f.lines.empty()) << k.what;
    EXPECT_LE(f.p.clock.now(), seconds(600 + k.longest_character_s)) << k.what;
    const float lo = std::min(k.low_hz, k.high_hz), hi = std::max(k.low_hz, k.high_hz);
    for (const auto& t : f.p.tone.tones) {
      if (t.request.silent) continue;
      EXPECT_GE(t.request.hz, lo) << k.what;
      EXPECT_LE(t.request.hz, hi) << k.what;
    }
    f.expect_voice_restored();
  }
}

}  // namespace
}  // namespace kv
