/*
 * Checks the sounder against a fake platform that records each tone request and moves its own
 * clock, so no real sound or time is involved. Each test sends characters through a session built
 * on one of the two tables, then compares the recorded requests, the echo on the screen and the
 * clock. In the listings T is a tone and S a silence, each with its frequency and its length in
 * ticks.
 */
#include "morse/sounder.h"

#include <gtest/gtest.h>

#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::RecordedTone;
using testing::tick_counts;

// A session on the given table at fixed settings, which the expected strings in the tests rely on.
// At 20 WPM a dot is 1.0475 ticks and a dash 3.1425; a character pause of 3 dots is 3.1425 as
// well.
struct SounderFixture {
  explicit SounderFixture(const MorseTable& t) : s(p.console, t) {
    s.settings.tone_hz = 800;
    s.settings.silent_hz = 20000;
    s.settings.char_pause = 3;
    s.settings.word_pause = 5;
    dot_for_speed(s.settings, 20);
  }
  std::string tones() const { return testing::describe(p.tone.tones); }
  // Declared before the session, which is constructed from its console.
  FakePlatform p;
  Session s;
};

// "E" at 20 WPM: one dot then the character gap; the echo appears when the
// dot ends, while the gap runs.
TEST(PracticeSounder, EchoAppearsWhenTheLastElementEnds) {
  SounderFixture f(practice_table());
  std::vector<std::string> screen_when_sounded;
  // Captures the row as each request is made, which shows whether the echo was printed before or
  // after it.
  f.p.tone.on_sound = [&](const RecordedTone&) { screen_when_sounded.push_back(f.p.row(1)); };
  send_morse_char(f.s, "E");
  EXPECT_EQ(f.tones(), "T800x1.0475 S20000x3.1425");
  // Two requests, the dot and the gap, and the row is still empty at both.
  EXPECT_EQ(screen_when_sounded, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(f.p.row(1), "E");
  // The call returned when the gap started: the dot is over.
  EXPECT_EQ(f.p.clock.now(), tick_counts(1.0475f));
  EXPECT_TRUE(f.p.tone.tones[1].request.silent);
}

// A character goes to the output as one run, so that the program need not
// be woken between its elements; where an Escape cuts the sound between
// elements, one element at a time. The sound is the same either way.
TEST(PracticeSounder, ACharacterIsHandedOverAsOneRunUnlessEscapeCutsIt) {
  // No Escape is waiting in either round, so the element-by-element path also runs to its end.
  for (const bool cuts : {false, true}) {
    SounderFixture f(practice_table());
    f.s.escape_cuts_sound = cuts;
    send_morse_char(f.s, "A");
    EXPECT_EQ(f.tones(), "T800x1.0475 S20000x1.0475 T800x3.1425 S20000x3.1425") << cuts;
    // "A" makes one run of 4: dot, gap, dash, character gap. With cuts on, sound_run is not used
    // at all.
    EXPECT_EQ(f.p.tone.runs, cuts ? std::vector<size_t>{} : std::vector<size_t>{4}) << cuts;
    // Dot, inner gap and dash have passed; the closing character gap is requested but not waited
    // for.
    EXPECT_EQ(f.p.clock.now(), 2 * tick_counts(1.0475f) + tick_counts(3.1425f)) << cuts;
  }
}

TEST(PracticeSounder, ProsignsAndUnknownKeys) {
  SounderFixture f(practice_table());
  send_morse_char(f.s, "#");
  EXPECT_EQ(f.p.row(1), "[AR]");
  EXPECT_EQ(f.tones(),
            "T800x1.0475 S20000x1.0475 T800x3.1425 S20000x1.0475 T800x1.0475 S20000x1.0475 "
            "T800x3.1425 S20000x1.0475 T800x1.0475 S20000x3.1425");
  // Keys of the other table, lower case, an empty string and two letters together: none equals a
  // whole key here, so the 10 requests and the echo of "#" stay as they were.
  for (const char* c : {"!", "u", " - ", " ", "", "a", "+", "EE"}) send_morse_char(f.s, c);
  EXPECT_EQ(f.p.tone.tones.size(), 10u);
  EXPECT_EQ(f.p.row(1), "[AR]");
}

TEST(TransmissionSounder, EchoFirstAndAlternateKeys) {
  SounderFixture f(transmission_table());
  std::vector<std::string> screen_when_sounded;
  f.p.tone.on_sound = [&](const RecordedTone&) { screen_when_sounded.push_back(f.p.row(1)); };
  send_morse_char(f.s, "!");
  // The echo is already there at the first request, the reverse of the practice table.
  EXPECT_EQ(screen_when_sounded.front(), "[AR]");
  f.p.tone.tones.clear();
  send_morse_char(f.s, "u");
  EXPECT_EQ(f.tones(),
            "T800x3.1425 S20000x1.0475 T800x1.0475 S20000x1.0475 T800x1.0475 S20000x1.0475 "
            "T800x1.0475 S20000x1.0475 T800x3.1425 S20000x3.1425");
  send_morse_char(f.s, " - ");
  send_morse_char(f.s, "#");
  // "[AR] ", " = " and " - " run together, hence the double blanks; "#" is no key in this table
  // and prints nothing.
  EXPECT_EQ(f.p.row(1), "[AR]  =  -");
}

TEST(TransmissionSounder, ParenthesisHasOneExtraDotBeforeTheCharacterGap) {
  SounderFixture f(transmission_table());
  send_morse_char(f.s, "(");
  // Six elements and the five gaps between them fill indexes 0 to 10; the extra dot is 11 and the
  // character gap 12.
  ASSERT_EQ(f.p.tone.tones.size(), 13u);
  EXPECT_EQ(testing::describe(f.p.tone.tones[11].request), "S20000x1.0475");
  EXPECT_EQ(testing::describe(f.p.tone.tones[12].request), "S20000x3.1425");
  EXPECT_EQ(f.p.row(1), "(");
}

TEST(PracticeSounder, ZeroCharPauseCutsTheLastElement) {
  SounderFixture f(practice_table());
  // The character gap becomes a request of 0 ticks, which ends the tone before it instead of
  // queueing after it.
  f.s.settings.char_pause = 0;
  send_morse_char(f.s, "T");
  send_morse_char(f.s, "E");
  EXPECT_EQ(f.tones(), "T800x3.1425 S20000x0 T800x1.0475 S20000x0");
  // The cut leaves no wait: the next character starts where the last began.
  EXPECT_EQ(f.p.tone.tones[2].start, 0);
}

TEST(PracticeSounder, SettingsAreReadAtEveryCharacter) {
  SounderFixture f(practice_table());
  send_morse_char(f.s, "E");
  f.s.settings.tone_hz = 600.5f;
  dot_for_speed(f.s.settings, 12);
  send_morse_char(f.s, "E");
  // The gap is counted in dots, so it grows with the slower speed though char_pause is unchanged:
  // 3 x 1.745833 = 5.2375.
  EXPECT_EQ(f.tones(), "T800x1.0475 S20000x3.1425 T600x1.745833 S20000x5.2375");
}

TEST(PracticeSounder, EchoThatDoesNotFitStartsTheNextRow) {
  SounderFixture f(practice_table());
  // From column 78 there is no room for the five characters of "[AR] "; the echo moves down whole
  // instead of being split, so row 1 stays empty.
  f.s.screen().locate(1, 78);
  send_morse_char(f.s, "#");
  EXPECT_EQ(f.s.screen().text_at(2, 1, 5), "[AR] ");
  EXPECT_EQ(f.p.row(1), "");
}

TEST(MorseTables, SizesAndSearchOrder) {
  // 26 letters, 10 digits, 6 punctuation signs, 3 accented letters and 3 prosigns.
  EXPECT_EQ(practice_table().entries.size(), 48u);
  EXPECT_EQ(practice_table().find("0")->pattern, "-----");
  EXPECT_EQ(practice_table().find("Ñ"_cp437)->pattern, "--.--");
  EXPECT_EQ(practice_table().find("@")->echo, "[SK] ");
  EXPECT_EQ(transmission_table().find("%")->echo, "[SK] ");
  EXPECT_EQ(transmission_table().find(":")->pattern, "---...");
  EXPECT_EQ(transmission_table().find("'")->pattern, ".----.");
  // Keys that belong to one table only must not be found in the other.
  EXPECT_EQ(transmission_table().find("#"), nullptr);
  EXPECT_EQ(transmission_table().find("@"), nullptr);
  EXPECT_EQ(practice_table().find(":"), nullptr);
}

}  // namespace
}  // namespace kv
