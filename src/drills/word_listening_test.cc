#include "drills/word_listening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "drills/drill_testing.h"
#include "vocabulary/vocabulary.h"

namespace kv {
namespace {

using testing::DrillFixture;
using testing::KeyboardExhausted;
using testing::Listener;
using testing::ms;
using testing::seconds;

std::string reversed(std::string t) {
  std::reverse(t.begin(), t.end());
  return t;
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string slot_text(DrillFixture& f, int row, int slot) {
  return trimmed(f.s.screen().text_at(row, 1 + 20 * (slot - 1), 20));
}

// Sets the clock and the generator so that the next word drawn is `want`.
bool arrange_next_word(DrillFixture& f, const std::string& want) {
  for (int step = 0; step < 200000; ++step) {
    f.p.clock.advance(ms(55));
    for (uint32_t low = 0; low < 256; ++low) {
      f.s.rng.set_state(low);
      if (draw_listening_word(f.s) == want) {
        f.s.rng.set_state(low);
        return true;
      }
    }
  }
  return false;
}

TEST(ListeningWords, PlacesAndWordsHalfOfThemReversed) {
  std::set<std::string> entries;
  for (int r = 1; r <= kPrefixRows; ++r) entries.emplace(prefix_entry(r).place);
  for (int r = 1; r <= kWordRows; ++r) entries.emplace(word_entry(r));
  DrillFixture f;
  const int draws = 28000;
  int forward = 0, backward = 0, home = 0, words = 0;
  for (int i = 0; i < draws; ++i) {
    f.p.clock.advance(ms(700));
    const std::string w = draw_listening_word(f.s);
    const bool as_is = entries.count(w) > 0, turned = entries.count(reversed(w)) > 0;
    ASSERT_TRUE(as_is || turned) << w;
    if (as_is && !turned) ++forward;
    if (turned && !as_is) ++backward;
    if (w == "VERDA" || w == "ADREV") ++home;
    if (w == "FT1000" || w == "0001TF") ++words;
  }
  EXPECT_NEAR(forward, draws / 2, 500);
  EXPECT_NEAR(backward, draws / 2, 500);
  EXPECT_NEAR(home, draws * 4 / 1400, 30);  // four home rows of 1400 chances
  EXPECT_NEAR(words, draws / 900, 20);      // one word row of 900 chances
}

// A word as it sounds: the blank inside it is printed before its gap of
// dot x word_pause, the word ends with a gap of dash x word_pause, and the
// row shows it in the order it was heard.
TEST(WordListening, OneWordOnTheScreenAndInTheEar) {
  for (const std::string word : {"DRUZHNAYA BASE", "NODNARB TNIAS", "FT1000", "1L03"}) {
    DrillFixture f;
    ASSERT_TRUE(arrange_next_word(f, word)) << word;
    Listener ear(f);
    int blank_gaps = 0;
    auto listen = f.p.tone.on_sound;
    const float blank_gap = f.s.settings.dot_ticks * f.s.settings.word_pause;
    f.p.tone.on_sound = [&](const testing::RecordedTone& t) {
      listen(t);
      const bool first_word = ear.heard.find('|') == std::string::npos;
      if (first_word && t.request.silent && t.request.ticks == blank_gap) {
        ++blank_gaps;
        const size_t blank = word.find(' ');
        // The blank is on the screen, the cursor after it, as the gap starts.
        EXPECT_EQ(f.s.screen().col(), static_cast<int>(blank) + 2) << word;
        EXPECT_EQ(f.p.row(1), word.substr(0, blank)) << word;
      }
    };
    f.run_until_escape(run_word_listening, f.p.clock.now() + seconds(30));
    const std::string heard = ear.heard.substr(0, word.size() + 1);
    EXPECT_EQ(heard, word + "|");
    EXPECT_EQ(blank_gaps, word.find(' ') == std::string::npos ? 0 : 1) << word;
    EXPECT_EQ(slot_text(f, 1, 1), word);
  }
}

// Four words a row at columns 1, 21, 41, 61; the fifth starts at row 3.
TEST(WordListening, FourSlotsARowEachShowingWhatWasHeard) {
  DrillFixture f;
  Listener ear(f);
  f.run_until_escape(run_word_listening, seconds(90));
  EXPECT_EQ(ear.mismatch, "");
  const auto words = ear.units('|');
  ASSERT_GE(words.size(), 6u);
  for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(slot_text(f, 1, slot), words[slot - 1]) << slot;
  EXPECT_EQ(slot_text(f, 3, 1), words[4]);
  EXPECT_EQ(slot_text(f, 3, 2), words[5]);
  EXPECT_EQ(f.p.row(2), "");
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
}

// 14 rows of four: the 56th word ends the page, then the pause; the 57th
// starts at row 1 of a fresh page.
TEST(WordListening, FiftySixWordsAPageThenThePause) {
  DrillFixture probe;
  probe.s.settings.page_pause = 0;
  Listener probe_ear(probe);
  EXPECT_THROW(run_word_listening(probe.s), KeyboardExhausted);
  EXPECT_EQ(probe_ear.mismatch, "");
  const auto words = probe_ear.units('|');
  ASSERT_EQ(words.size(), 56u);
  EXPECT_EQ(slot_text(probe, 27, 4), words[55]);
  EXPECT_EQ(probe.p.row(30),
            std::string(12, ' ') + "SECUENCIA EN PAUSA INFINITA, DIGITE UNA TECLA PARA SEGUIR");

  DrillFixture f;
  Listener ear(f);
  f.run_until_escape(run_word_listening, probe.p.tone.end() + seconds(15));
  const auto more = ear.units('|');
  ASSERT_GE(more.size(), 58u);
  EXPECT_EQ(slot_text(f, 1, 1), more[56]);
  EXPECT_EQ(f.p.row(27), "");
  EXPECT_EQ(f.p.row(30).substr(6, 5), "Tono>");
}

// Escape during a word: the character sounding ends; the gap after the word
// is not sounded.
TEST(WordListening, EscapeInsideAWordEndsAfterTheCurrentCharacter) {
  DrillFixture probe;
  ASSERT_TRUE(arrange_next_word(probe, "DRUZHNAYA BASE"));
  const int64_t start = probe.p.clock.now();
  const uint32_t state = probe.s.rng.state();
  Listener probe_ear(probe);
  probe.run_until_escape(run_word_listening, start + seconds(3));
  ASSERT_GE(probe_ear.char_starts.size(), 4u);

  DrillFixture f;
  f.p.clock.advance_to(start);
  f.s.rng.set_state(state);
  Listener ear(f);
  f.run_until_escape(run_word_listening, probe_ear.char_starts[2] + ms(1));  // during the "U"
  EXPECT_EQ(ear.heard, "DRU");
  EXPECT_EQ(f.p.row(1), "DRU");
  EXPECT_EQ(f.p.tone.tones.back().request.ticks, f.s.settings.dot_ticks * 3);
}

TEST(WordListening, DamagedSettingsNeitherHangNorKeepEscapeWaiting) {
  struct Case {
    const char* what;
    float dot, word_pause, char_pause;
  };
  const Case cases[] = {
      {"zero dot", 0, 5, 3},
      {"negative dot", -1, 5, 3},
      {"no pauses", 1.0475f, 0, 0},
  };
  for (const Case& c : cases) {
    DrillFixture f;
    f.s.settings.dot_ticks = c.dot;
    f.s.settings.dash_ticks = 3 * c.dot;
    f.s.settings.word_pause = c.word_pause;
    f.s.settings.char_pause = c.char_pause;
    f.s.settings.page_pause = -1;
    const PracticeSettings before = f.s.settings;
    f.p.keyboard.idle_limit = seconds(30);
    f.run_until_escape(run_word_listening, seconds(2));
    EXPECT_LT(f.p.clock.now(), seconds(3)) << c.what;
    EXPECT_EQ(f.s.settings, before) << c.what;
  }
}

}  // namespace
}  // namespace kv
