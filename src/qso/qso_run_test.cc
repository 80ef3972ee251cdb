#include "qso/qso_run.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "qso/qso_testing.h"

namespace kv {
namespace {

using testing::describe;
using testing::ms;
using testing::QsoFixture;
using testing::seconds;

// Each line starts at page_line, column 1; "$" and "-" advance the row, and
// so does the line's end unless the echo is spaced (the "V" signals).
TEST(SendLine, EchoAndRowsAdvanced) {
  struct Case {
    std::string text;
    bool spaced;
    std::string shown;
    int rows;
  } cases[] = {
      {" CQ DE K1ABC", false, " CQ DE K1ABC", 1},
      {" HW? # DL8XY DE K1ABC $", false, " HW? [AR]  DL8XY DE K1ABC [KN]", 2},
      {" TNX -", false, " TNX -", 2},
      {"-$-", false, "-[KN] -", 4},
      {"cq de k1abc", false, "CQ DE K1ABC", 1},
      {"V", true, " V", 0},
  };
  for (const Case& c : cases) {
    QsoFixture f;
    f.s.page_line = 5;
    f.q.state.spaced_echo = c.spaced;
    send_line(f.q, c.text);
    EXPECT_EQ(f.p.row(5), c.shown) << c.text;
    EXPECT_EQ(f.s.page_line, 5 + c.rows) << c.text;
  }
}

TEST(SendLine, WritesInTheStatusColourAndKeepsTheStatusLine) {
  QsoFixture f;
  f.s.status_colour = 6;
  send_line(f.q, " TU");
  EXPECT_EQ(f.s.screen().at(1, 2).fg, 6);
  EXPECT_EQ(f.p.row(60),
            "      Tono> 800 Hz ■ Vel.>20 PPM ■ PRODUCCION Q0XYZ ■ <ESCAPE> TERMINA"_cp437);
  EXPECT_EQ(f.s.screen().at(60, 7).fg, 6);
}

// The blank inside a line is a word gap of dot x word_pause; each character
// ends with its own character gap.
TEST(SendLine, WordGapUsesTheDot) {
  QsoFixture f;
  send_line(f.q, " E E");
  EXPECT_EQ(describe(f.p.tone.tones),
            "S20000x5.2375 T800x1.0475 S20000x3.1425 S20000x5.2375 T800x1.0475 S20000x3.1425");
}

TEST(SendLine, RowFiftyNinePausesThePageAndStartsAtRowOne) {
  QsoFixture f;
  f.s.screen().locate(20, 1);
  f.s.screen().print("old text");
  f.s.page_line = 59;
  send_line(f.q, " TU");
  EXPECT_EQ(f.p.row(1), " TU");
  EXPECT_EQ(f.p.row(20), "");
  EXPECT_EQ(f.s.page_line, 2);
  // The page pause (1 second) came before the first sound.
  EXPECT_GE(f.p.tone.tones.front().start, seconds(1));
  EXPECT_EQ(f.p.row(60).substr(6, 5), "Tono>");
}

TEST(SendLine, RowFiftyEightIsStillWrittenInPlace) {
  QsoFixture f;
  f.s.page_line = 58;
  send_line(f.q, " TU");
  EXPECT_EQ(f.p.row(58), " TU");
  EXPECT_EQ(f.s.page_line, 59);
  EXPECT_EQ(f.p.tone.tones.front().start, 0);
}

// Escape pressed in the middle of a word ends the line after the character
// being sent; other keys are read and dropped.
TEST(SendLine, EscapeStopsAfterTheCurrentCharacter) {
  QsoFixture f;
  f.p.keyboard.press_at(ms(1), "\x1b");
  EXPECT_THROW(send_line(f.q, "TEST"), LeaveSimulator);
  EXPECT_EQ(f.p.row(1), "T");
  EXPECT_EQ(describe(f.p.tone.tones), "T800x3.1425 S20000x3.1425");
}

TEST(SendLine, OtherKeysAreDropped) {
  QsoFixture f;
  f.p.keyboard.type("xy");
  send_line(f.q, "EE");
  EXPECT_EQ(f.p.row(1), "EE");
  EXPECT_TRUE(f.p.keyboard.empty());
  EXPECT_EQ(f.p.console.poll_key(), "");
}

TEST(Voices, SpeakerTakesItsToneSpeedAndColour) {
  QsoFixture f;
  f.q.state.cast = testing::sample_cast();
  station2_sends(f.q, "E");
  EXPECT_EQ(f.s.status_colour, 6);
  EXPECT_EQ(describe(f.p.tone.tones), "T900x1.2 S20000x3.6");
  EXPECT_EQ(f.s.settings.dash_ticks, 3.6f);
}

// The turn gap is dash x word_pause of the station that has just finished:
// the voice switches after it.
TEST(Voices, TurnGapUsesTheDashOfTheStationThatFinished) {
  QsoFixture f;
  f.q.state.cast = testing::sample_cast();
  use_voice(f.q, f.q.state.cast.station1);
  turn_to_station2(f.q);
  EXPECT_EQ(describe(f.p.tone.tones), "S20000x15");
  EXPECT_EQ(f.s.settings.tone_hz, 900);
  EXPECT_EQ(f.s.status_colour, 6);
}

}  // namespace
}  // namespace kv
