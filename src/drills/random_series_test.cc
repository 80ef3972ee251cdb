#include "drills/random_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "drills/drill_testing.h"

namespace kv {
namespace {

using testing::DrillFixture;
using testing::KeyboardExhausted;
using testing::Listener;
using testing::ms;
using testing::seconds;

std::string letters_of(const std::string& row) {
  std::string out;
  for (char c : row)
    if (c != ' ') out += c;
  return out;
}

// --- what is drawn ---

struct SetCase {
  const char* group;
  std::string chars;            // every character that may come
  std::map<char, double> odds;  // the expected share of some of them
};

TEST(SeriesCharacterSets, EachGroupDrawsItsSetInItsProportions) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", digits = "0123456789";
  const SetCase cases[] = {
      {"1", letters, {{'A', 1.0 / 26}, {'Z', 1.0 / 26}}},
      {"2", digits, {{'0', 0.1}, {'9', 0.1}}},
      // "+" becomes "=" or "?"
      {"3", ",-./=?", {{',', 0.2}, {'/', 0.2}, {'=', 0.1}, {'?', 0.1}}},
      {"4", digits + letters, {{'0', 1.0 / 36}, {'Z', 1.0 / 36}}},
      // ":" ";" "<" "=" ">" "@" are never drawn; "-" turns into "=" half the time
      {"5",
       digits + letters + ",-./=?",
       {{'A', 1.0 / 41}, {'?', 1.0 / 41}, {'-', 1.0 / 82}, {'=', 1.0 / 82}}},
  };
  const int draws = 60000;
  for (const SetCase& c : cases) {
    DrillFixture f;
    f.s.settings.series_group = c.group;
    std::map<char, int> seen;
    for (int i = 0; i < draws; ++i) {
      f.p.clock.advance(ms(23));  // as between characters at a brisk speed
      ASSERT_TRUE(draw_series_code(f.s, f.s.series_code));
      ++seen[static_cast<char>(f.s.series_code)];
    }
    std::string kinds;
    for (const auto& [ch, n] : seen) kinds += ch;
    std::string want = c.chars;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kinds, want) << "group " << c.group;
    for (const auto& [ch, share] : c.odds)
      EXPECT_NEAR(seen[ch], share * draws, 5 * std::sqrt(share * draws) + 20)
          << "group " << c.group << " char " << ch;
  }
}

// Several draws within one clock step still differ: the clock is mixed into
// the generator, not put in its place.
TEST(SeriesCharacterSets, DrawsWithinOneClockStepDoNotRepeat) {
  DrillFixture f;
  std::string drawn;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(draw_series_code(f.s, f.s.series_code));
    drawn += static_cast<char>(f.s.series_code);
  }
  EXPECT_NE(drawn.substr(0, 10), drawn.substr(10, 10));
  EXPECT_NE(drawn.find_first_not_of(drawn[0]), std::string::npos) << drawn;
}

TEST(SeriesCharacterSets, EscapeBeforeADrawAndAnUnknownGroup) {
  DrillFixture f;
  f.s.series_code = 'K';
  f.p.keyboard.type("x\x1b");
  ASSERT_TRUE(draw_series_code(f.s, f.s.series_code));  // "x" is dropped
  EXPECT_FALSE(draw_series_code(f.s, f.s.series_code));
  for (const char* group : {"", "0", "6", "A", "12"}) {
    f.s.settings.series_group = group;
    float code = 'K';
    ASSERT_TRUE(draw_series_code(f.s, code));
    EXPECT_EQ(code, 'K') << group;
  }
}

// --- the drill on screen and in the ear ---

// The first five characters sound and show at row 1, columns 1-5; then a gap
// of dot x word_pause and a blank; the sixth draw is never sounded.
TEST(RandomSeries, GroupsOfFiveWithAWordGap) {
  DrillFixture f;
  Listener ear(f);
  f.run_until_escape(run_random_series, seconds(30));
  EXPECT_EQ(ear.mismatch, "");
  const auto groups = ear.units(' ');
  ASSERT_GE(groups.size(), 3u);
  for (size_t i = 0; i + 1 < groups.size(); ++i) EXPECT_EQ(groups[i].size(), 5u) << ear.heard;
  const std::string row1 = f.p.row(1);
  ASSERT_GE(row1.size(), 12u);
  EXPECT_EQ(row1[5], ' ');
  EXPECT_EQ(row1[11], ' ');
  EXPECT_EQ(letters_of(row1.substr(0, 5)).size(), 5u);
  // Five character gaps, then the word gap, then the next group.
  int char_gaps = 0;
  for (const auto& t : f.p.tone.tones) {
    if (t.request.silent && t.request.ticks == f.s.settings.dot_ticks * 3) ++char_gaps;
    if (t.request.silent && t.request.ticks == f.s.settings.dot_ticks * 5) {
      EXPECT_EQ(char_gaps, 5);
      break;
    }
  }
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
}

// 13 groups fill columns 1-78; lines stand on rows 1, 3, ... 27; after the
// 14th line the page pause runs on row 30.
TEST(RandomSeries, FourteenLinesOfThirteenGroupsThenThePagePause) {
  DrillFixture f;
  f.s.settings.page_pause = 0;  // waits for a key that never comes
  f.s.settings.series_group = "2";
  Listener ear(f);
  EXPECT_THROW(run_random_series(f.s), KeyboardExhausted);
  EXPECT_EQ(ear.mismatch, "");
  EXPECT_EQ(ear.units(' ').size(), 14u * 13u);
  for (int r = 1; r <= 27; r += 2) {
    const std::string row = f.p.row(r);
    ASSERT_EQ(row.size(), 77u) << "row " << r;
    for (int g = 0; g < 13; ++g) {
      EXPECT_EQ(letters_of(row.substr(g * 6, 5)).size(), 5u) << r << " " << g;
      if (g < 12) {
        EXPECT_EQ(row[g * 6 + 5], ' ');
      }
    }
    EXPECT_EQ(f.p.row(r + 1), "") << "row " << r + 1;
  }
  EXPECT_EQ(f.p.row(30),
            std::string(12, ' ') + "SECUENCIA EN PAUSA INFINITA, DIGITE UNA TECLA PARA SEGUIR");
  EXPECT_EQ(f.s.page_line, 14);
}

// After the pause the screen is cleared and the next group starts at row 1.
TEST(RandomSeries, ThePageAfterThePauseStartsAtRowOne) {
  DrillFixture probe;
  probe.s.settings.page_pause = 0;
  EXPECT_THROW(run_random_series(probe.s), KeyboardExhausted);
  const int64_t page_end = probe.p.tone.end();

  DrillFixture f;  // the same draws, now with a pause of 5 seconds
  f.run_until_escape(run_random_series, page_end + seconds(9));
  EXPECT_EQ(f.p.row(3), "");
  EXPECT_EQ(f.p.row(27), "");
  EXPECT_GE(letters_of(f.p.row(1)).size(), 3u);
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
  EXPECT_EQ(f.s.page_line, 1);
  // Nothing sounded during the five seconds of the pause.
  bool paused = false;
  for (size_t i = 1; i < f.p.tone.tones.size(); ++i)
    if (f.p.tone.tones[i].start - f.p.tone.tones[i - 1].start >= seconds(5)) paused = true;
  EXPECT_TRUE(paused);
}

TEST(RandomSeries, EscapeDuringThePauseEndsTheDrill) {
  DrillFixture probe;
  probe.s.settings.page_pause = 0;
  EXPECT_THROW(run_random_series(probe.s), KeyboardExhausted);
  const int64_t page_end = probe.p.tone.end();

  DrillFixture f;
  f.s.settings.page_pause = 0;
  f.run_until_escape(run_random_series, page_end + seconds(20));
  EXPECT_EQ(f.p.tone.tones.size(), probe.p.tone.tones.size());
  EXPECT_LT(f.p.clock.now(), page_end + seconds(21));
}

// Escape in the middle of a character: that character ends, no other follows.
TEST(RandomSeries, EscapeEndsTheDrillAfterTheCurrentCharacter) {
  DrillFixture f;
  const PracticeSettings before = f.s.settings;
  const int64_t escape_at = ms(2500);
  f.run_until_escape(run_random_series, escape_at);
  EXPECT_EQ(f.s.settings, before);
  const auto& tones = f.p.tone.tones;
  const float char_gap = f.s.settings.dot_ticks * 3;
  ASSERT_FALSE(tones.empty());
  EXPECT_TRUE(tones.back().request.silent);
  EXPECT_EQ(tones.back().request.ticks, char_gap);
  EXPECT_GE(tones.back().start, escape_at);
  // The character gap before the last one had started before Escape came.
  for (size_t i = tones.size() - 1; i-- > 0;) {
    if (tones[i].request.silent && tones[i].request.ticks == char_gap) {
      EXPECT_LT(tones[i].start, escape_at);
      break;
    }
  }
}

// The code drawn last survives into the next run; a group outside "1"-"5"
// then repeats it, and with code 0 nothing at all is sounded yet Escape leaves.
TEST(RandomSeries, CurrentCodeOutlivesTheRunAndUnknownGroupsRepeatIt) {
  DrillFixture f;
  f.run_until_escape(run_random_series, seconds(5));
  const float kept = f.s.series_code;
  ASSERT_GE(kept, 'A');
  f.s.settings.series_group = "9";
  Listener ear(f);
  f.run_until_escape(run_random_series, f.p.clock.now() + seconds(5));
  EXPECT_EQ(f.s.series_code, kept);
  const std::string heard = letters_of(ear.heard);
  ASSERT_GE(heard.size(), 5u);
  EXPECT_EQ(heard, std::string(heard.size(), static_cast<char>(kept)));
}

TEST(RandomSeries, DamagedSettingsNeitherHangNorKeepEscapeWaiting) {
  struct Case {
    const char* what;
    const char* group;
    float dot, word_pause, char_pause;
  };
  const Case cases[] = {
      {"unknown group, code 0", "7", 1.0475f, 5, 3},
      {"unknown group, no word gap", "", 1.0475f, 0, 3},
      {"zero dot", "1", 0, 5, 3},
      {"negative dot", "5", -2, 5, 3},
      {"no pauses at all", "4", 1.0475f, 0, 0},
  };
  for (const Case& c : cases) {
    DrillFixture f;
    f.s.settings.series_group = c.group;
    f.s.settings.dot_ticks = c.dot;
    f.s.settings.dash_ticks = 3 * c.dot;
    f.s.settings.word_pause = c.word_pause;
    f.s.settings.char_pause = c.char_pause;
    f.s.settings.page_pause = -1;  // no pause either, so no wait but the drill's own
    f.p.keyboard.idle_limit = seconds(30);
    f.run_until_escape(run_random_series, seconds(2));
    EXPECT_LT(f.p.clock.now(), seconds(3)) << c.what;
  }
}

}  // namespace
}  // namespace kv
