#include "drills/callsign_drill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "drills/drill_testing.h"

namespace kv {
namespace {

using testing::DrillFixture;
using testing::KeyboardExhausted;
using testing::Listener;
using testing::ms;
using testing::seconds;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The callsign written in slot `slot` (1..7) of screen row `row`.
std::string slot_text(DrillFixture& f, int row, int slot) {
  return trimmed(f.s.screen().text_at(row, 1 + 11 * (slot - 1), 11));
}

// Seven callsigns a row at columns 1, 12, ... 67, each as it was heard; the
// eighth starts at row 3, column 1.
TEST(CallsignDrill, SevenSlotsARowEachShowingWhatWasHeard) {
  DrillFixture f;
  Listener ear(f);
  f.run_until_escape(run_callsign_drill, seconds(80));
  EXPECT_EQ(ear.mismatch, "");
  const auto calls = ear.units(' ');
  ASSERT_GE(calls.size(), 9u);
  for (int slot = 1; slot <= 7; ++slot) EXPECT_EQ(slot_text(f, 1, slot), calls[slot - 1]) << slot;
  EXPECT_EQ(slot_text(f, 3, 1), calls[7]);
  EXPECT_EQ(f.p.row(2), "");
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
}

// Each callsign ends with a gap of dot x word_pause before the next one.
TEST(CallsignDrill, AWordGapFollowsEachCallsign) {
  DrillFixture f;
  Listener ear(f);
  f.run_until_escape(run_callsign_drill, seconds(20));
  const auto& tones = f.p.tone.tones;
  int word_gaps = 0;
  for (size_t i = 1; i < tones.size(); ++i)
    if (tones[i].request.silent && tones[i - 1].request.silent) {
      EXPECT_EQ(tones[i].request.ticks, f.s.settings.dot_ticks * 5);
      ++word_gaps;
    }
  EXPECT_EQ(static_cast<size_t>(word_gaps), ear.units(' ').size() - 1);
}

// 14 rows of seven: the 98th callsign fills row 27, slot 7, then the page
// pause; the 99th starts at row 1 on a fresh page.
TEST(CallsignDrill, NinetyEightCallsignsAPageThenThePause) {
  DrillFixture probe;
  probe.s.settings.page_pause = 0;
  Listener probe_ear(probe);
  EXPECT_THROW(run_callsign_drill(probe.s), KeyboardExhausted);
  const auto calls = probe_ear.units(' ');
  ASSERT_EQ(calls.size(), 98u);
  EXPECT_EQ(slot_text(probe, 27, 7), calls[97]);
  EXPECT_EQ(slot_text(probe, 25, 1), calls[84]);
  EXPECT_EQ(probe.p.row(30),
            std::string(12, ' ') + "SECUENCIA EN PAUSA INFINITA, DIGITE UNA TECLA PARA SEGUIR");

  DrillFixture f;  // the same draws, with a pause of 5 seconds
  Listener ear(f);
  f.run_until_escape(run_callsign_drill, probe.p.tone.end() + seconds(12));
  const auto more = ear.units(' ');
  ASSERT_GE(more.size(), 100u);
  EXPECT_EQ(slot_text(f, 1, 1), more[98]);
  EXPECT_EQ(slot_text(f, 1, 2), more[99]);
  EXPECT_EQ(f.p.row(27), "");
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
}

// With vary_tone every callsign has one whole-hertz tone from the pile-up
// range; with vary_speed the status line shows each callsign's own speed.
TEST(CallsignDrill, OwnToneAndSpeedForEachCallsignAndBothRestoredOnEscape) {
  DrillFixture f;
  f.s.settings.vary_tone = 1;
  f.s.settings.vary_speed = 1;
  const PracticeSettings before = f.s.settings;
  Listener ear(f);
  f.run_until_escape(run_callsign_drill, seconds(120));
  EXPECT_EQ(ear.mismatch, "");
  ASSERT_GE(ear.starts.size(), 10u);
  std::set<float> tones, dots;
  for (const auto& start : ear.starts) {
    EXPECT_GE(start.tone_hz, 500);
    EXPECT_LE(start.tone_hz, 600);
    EXPECT_EQ(start.tone_hz, std::floor(start.tone_hz));
    const float speed = text_speed(start.dot_ticks);
    EXPECT_GE(std::lround(speed), 10);
    EXPECT_LE(std::lround(speed), 30);
    char field[8];
    std::snprintf(field, sizeof field, "%2ld ", std::lround(speed));
    EXPECT_EQ(start.status.substr(28, 3), field) << start.status;
    tones.insert(start.tone_hz);
    dots.insert(start.dot_ticks);
  }
  EXPECT_GE(tones.size(), 5u);
  EXPECT_GE(dots.size(), 5u);
  for (const auto& t : f.p.tone.tones) {
    if (!t.request.silent) {
      EXPECT_TRUE(t.request.hz >= 500 && t.request.hz <= 600) << t.request.hz;
    }
  }
  EXPECT_EQ(f.s.settings, before);
}

// Escape in the middle of a callsign: the character sounding ends, nothing
// more is sounded, not even the word gap, and the settings are back.
TEST(CallsignDrill, EscapeInsideACallsignEndsAfterTheCurrentCharacter) {
  DrillFixture probe;
  probe.s.settings.vary_tone = 1;
  probe.s.settings.vary_speed = 1;
  Listener probe_ear(probe);
  probe.run_until_escape(run_callsign_drill, seconds(30));
  const auto calls = probe_ear.units(' ');
  ASSERT_GE(calls.size(), 3u);
  // During the second character of the second callsign.
  const int64_t escape_at = probe_ear.char_starts[calls[0].size() + 1] + ms(1);

  DrillFixture f;
  f.s.settings.vary_tone = 1;
  f.s.settings.vary_speed = 1;
  const PracticeSettings before = f.s.settings;
  Listener ear(f);
  f.run_until_escape(run_callsign_drill, escape_at);
  EXPECT_EQ(ear.heard, calls[0] + " " + calls[1].substr(0, 2));
  EXPECT_EQ(f.p.row(1), calls[0] + std::string(11 - calls[0].size(), ' ') + calls[1].substr(0, 2));
  EXPECT_FALSE(f.p.tone.tones[f.p.tone.tones.size() - 2].request.silent) << "no word gap";
  EXPECT_EQ(f.s.settings, before);
}

TEST(CallsignDrill, DamagedSettingsNeitherHangNorKeepEscapeWaiting) {
  struct Case {
    const char* what;
    float vary_tone, vary_speed, low_hz, high_hz, min_speed, max_speed, dot;
  };
  const Case cases[] = {
      {"vary flags 2", 2, 2, 500, 600, 10, 30, 1.0475f},
      {"low tone above high", 1, 0, 900, 400, 10, 30, 1.0475f},
      {"speeds of zero", 0, 1, 500, 600, 0, 0, 1.0475f},
      {"speeds reversed and huge", 1, 1, 500, 600, 5000, -3, 1.0475f},
      {"zero dot", 0, 0, 500, 600, 10, 30, 0},
      {"negative dot", 0, 0, 500, 600, 10, 30, -1},
  };
  for (const Case& c : cases) {
    DrillFixture f;
    PracticeSettings& st = f.s.settings;
    st.vary_tone = c.vary_tone;
    st.vary_speed = c.vary_speed;
    st.pileup_low_hz = c.low_hz;
    st.pileup_high_hz = c.high_hz;
    st.pileup_min_speed = c.min_speed;
    st.pileup_max_speed = c.max_speed;
    st.dot_ticks = c.dot;
    st.dash_ticks = 3 * c.dot;
    st.page_pause = -1;
    const PracticeSettings before = st;
    f.p.keyboard.idle_limit = seconds(30);
    f.run_until_escape(run_callsign_drill, seconds(10));
    EXPECT_LT(f.p.clock.now(), seconds(11)) << c.what;
    EXPECT_EQ(st, before) << c.what;
  }
}

}  // namespace
}  // namespace kv
