/*
 * Runs the status line, the page pause and the speed rule on a fake platform, then compares screen
 * rows, cell colours and clock readings. Keys are scheduled at times on the fake clock, so even a
 * 300-second wait is checked by reading that clock.
 */
#include "core/status_line.h"

#include <gtest/gtest.h>

#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::seconds;

struct StatusFixture {
  StatusFixture() : s(p.console, practice_table()) {
    s.settings.tone_hz = 800;
    dot_for_speed(s.settings, 15);
    s.settings.page_pause = 5;
  }
  // Declared before s, whose constructor takes p.console; members are built in this order.
  FakePlatform p;
  Session s;
};

TEST(StatusLine, Row30) {
  StatusFixture f;
  show_status_line(f.s, StatusRow::row30);
  EXPECT_EQ(f.p.row(30),
            "      Tono> 800 Hz ■ Vel. > 15 PPM ■ PRODUCCION Q0XYZ ■ <ESCAPE> TERMINA"_cp437);
  EXPECT_EQ(f.s.screen().at(30, 7).fg, 6);
  // "Tono>" fills columns 7 to 11, so column 12 is the number's first cell, here a blank.
  EXPECT_EQ(f.s.screen().at(30, 12).fg, 11);
  EXPECT_EQ(f.p.row(30).size(), 72u);
  EXPECT_EQ(f.s.screen().colour(), 2);
}

TEST(StatusLine, Row60UsesTheStatusColourAndNeverScrolls) {
  StatusFixture f;
  f.s.screen().set_mode(ScreenMode::graphics_80x60);
  f.s.screen().print("top");
  f.s.status_colour = 2;
  f.s.settings.tone_hz = 1600;
  show_status_line(f.s, StatusRow::row60);
  EXPECT_EQ(f.p.row(60),
            "      Tono>1600 Hz ■ Vel.>15 PPM ■ PRODUCCION Q0XYZ ■ <ESCAPE> TERMINA"_cp437);
  EXPECT_EQ(f.p.row(60).size(), 70u);
  // Had printing on the bottom row scrolled the screen, "top" would have left row 1.
  EXPECT_EQ(f.p.row(1), "top");
  EXPECT_EQ(f.s.screen().colour(), 2);
}

TEST(PausePage, TimedPauseShowsSecondsAndKeepsTheKey) {
  StatusFixture f;
  f.p.keyboard.press_at(seconds(2), "\x1b");
  pause_page(f.s, StatusRow::row30);
  EXPECT_EQ(f.p.row(30), std::string(30, ' ') + "PAUSA DE 5 SEGUNDOS");
  EXPECT_EQ(f.p.clock.now(), seconds(2));
  EXPECT_EQ(f.p.console.poll_key(), "\x1b");
}

TEST(PausePage, TimedPauseEndsAfterItsSeconds) {
  StatusFixture f;
  f.s.settings.page_pause = 2.5f;
  f.s.screen().set_mode(ScreenMode::graphics_80x60);
  pause_page(f.s, StatusRow::row60);
  EXPECT_EQ(f.p.row(60), std::string(30, ' ') + "PAUSA DE 2.5 SEGUNDOS");
  // The text shows 2.5 but the wait is 2 seconds; this value cannot tell truncation from rounding
  // half to even.
  EXPECT_NEAR(counts_to_seconds(f.p.clock.now()), 2.0, 0.01);
}

TEST(PausePage, ZeroWaitsForAKey) {
  StatusFixture f;
  f.s.settings.page_pause = 0;
  f.p.keyboard.press_at(seconds(300), "x");
  pause_page(f.s, StatusRow::row30);
  EXPECT_EQ(f.p.row(30),
            std::string(12, ' ') + "SECUENCIA EN PAUSA INFINITA, DIGITE UNA TECLA PARA SEGUIR");
  EXPECT_EQ(f.p.clock.now(), seconds(300));
}

TEST(PausePage, NegativeShowsNothingAndDoesNotHang) {
  StatusFixture f;
  f.s.settings.page_pause = -3;
  pause_page(f.s, StatusRow::row30);
  EXPECT_EQ(f.p.row(30), "");
  EXPECT_EQ(f.p.clock.now(), 0);
}

TEST(SpeedRule, DotAndDashInSinglePrecision) {
  PracticeSettings st;
  dot_for_speed(st, 12);
  EXPECT_EQ(st.dot_ticks, 20.95f / 12.0f);
  EXPECT_EQ(st.dash_ticks, st.dot_ticks * 3.0f);
  dot_for_speed(st, 15);
  // Speed 15 comes back just under 15 in single precision, yet the rows above show 15, so the
  // display must round, not truncate.
  EXPECT_LT(text_speed(st.dot_ticks), 15.0f);
  // A dot of zero or less yields speed 0 instead of an infinite or negative one.
  EXPECT_EQ(text_speed(0), 0.0f);
  EXPECT_EQ(text_speed(-1), 0.0f);
}

}  // namespace
}  // namespace kv
