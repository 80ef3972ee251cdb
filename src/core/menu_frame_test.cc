/*
 * Draws the frame on the fake platform's screen and reads the cells back, both characters and
 * foreground colours. The parameterised test checks the layout for two sets of block and colours,
 * with a banner of exactly 73 characters. The other test gives banners that must be padded or cut.
 */
#include "core/menu_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;

const std::string kBanner(73, 'b');

struct FrameCase {
  uint8_t block;
  int frame, banner;
};

class MenuFrame : public ::testing::TestWithParam<FrameCase> {};

// Both programs' frames, cell for cell, on a screen that never scrolls.
TEST_P(MenuFrame, BarsSidesAndBannerRow) {
  const FrameCase c = GetParam();
  FakePlatform p;
  Screen& sc = p.screen();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.locate(5, 10);
  sc.print("inside");
  draw_menu_frame(sc, c.block, c.frame, c.banner, kBanner);
  const std::string bar(80, static_cast<char>(c.block));
  const std::string two(2, static_cast<char>(c.block));
  for (int r : {1, 3, 28, 30}) EXPECT_EQ(sc.row_text(r), bar) << r;
  // Columns 4 to 77 are left undrawn, so they are still blank: 2 + 1 + 74 + 1 + 2 = 80.
  EXPECT_EQ(sc.row_text(2), two + " " + std::string(74, ' ') + " " + two);
  for (int r = 4; r <= 27; ++r) {
    EXPECT_EQ(sc.text_at(r, 1, 2), two) << r;
    EXPECT_EQ(sc.text_at(r, 79, 2), two) << r;
    EXPECT_EQ(sc.at(r, 80).fg, c.frame);
  }
  EXPECT_EQ(sc.text_at(5, 10, 6), "inside");  // the frame does not clear or scroll
  EXPECT_EQ(sc.row_text(29), two + " " + kBanner + "  " + two);
  // The colour changes are checked on both sides: the banner fills columns 4 to 76, and the blanks
  // at 3 and 77 belong to the frame.
  EXPECT_EQ(sc.at(29, 3).fg, c.frame);
  EXPECT_EQ(sc.at(29, 4).fg, c.banner);
  EXPECT_EQ(sc.at(29, 76).fg, c.banner);
  EXPECT_EQ(sc.at(29, 77).fg, c.frame);
  EXPECT_EQ(sc.at(1, 1).fg, c.frame);
  EXPECT_EQ(sc.at(30, 80).fg, c.frame);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, MenuFrame,
                         ::testing::Values(FrameCase{0xDB, 9, 14}, FrameCase{0xFE, 6, 11}));

TEST(MenuFrameBanner, ShortOrLongBannerStillClosesRow29) {
  FakePlatform p;
  Screen& sc = p.screen();
  draw_menu_frame(sc, 0xDB, 9, 14, "CORTO");
  // CORTO takes 5 of the 73 banner cells; 68 cells of padding and the 2 blanks before the side
  // make 70.
  EXPECT_EQ(sc.row_text(29), "██ CORTO"_cp437 + std::string(70, ' ') + "██"_cp437);
  draw_menu_frame(sc, 0xDB, 9, 14, std::string(90, 'L'));
  EXPECT_EQ(sc.row_text(29), "██ "_cp437 + std::string(73, 'L') + "  ██"_cp437);
  // The last bar is printed straight after row 29, so a row 29 of the wrong width would show here
  // too.
  EXPECT_EQ(sc.row_text(30), std::string(80, U'█'_cp437));
}

}  // namespace
}  // namespace kv
