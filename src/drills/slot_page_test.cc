/*
 * Walks both page types place by place, collecting each row and column in a set, and checks that
 * advance reports a full page only once the expected places are filled.
 */
#include "drills/slot_page.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "drills/drill_items.h"
#include "drills/drill_testing.h"

namespace kv {
namespace {

using Places = std::set<std::pair<int, int>>;

// Every place a row from 1 to 27 of every other row, `per_row` of them
// `width` apart.
Places whole_page(int per_row, int width) {
  Places all;
  // With 13 per row and width 6 the columns run 1, 7, ... 73.
  for (int row = 1; row <= 27; row += 2)
    for (int i = 0; i < per_row; ++i) all.insert({row, 1 + width * i});
  return all;
}

TEST(SeriesPage, FillsFourteenRowsOfThirteenGroupsThenPausesAndStartsAfresh) {
  testing::DrillFixture f;
  // row() is worked out from the session's page_line, so it must start at 1.
  f.s.page_line = 1;
  SeriesPage page;
  for (int round = 0; round < 2; ++round) {
    Places seen;
    for (int n = 1;; ++n) {
      // insert yields false for a place already seen, so a repeat stops the test.
      ASSERT_TRUE(seen.insert({page.row(f.s), page.column()}).second)
          << "group " << n << " again at row " << page.row(f.s) << " column " << page.column();
      const bool full = page.advance(f.s);
      ASSERT_EQ(full, n == 13 * 14) << "group " << n;
      if (full) break;
    }
    EXPECT_EQ(seen, whole_page(13, 6));
    // The mark on row 1 shows whether new_page really clears the screen.
    f.s.screen().locate(1, 1);
    f.s.screen().print("X");
    page.new_page(f.s);
    EXPECT_EQ(f.s.page_line, 1);
    EXPECT_EQ(page.row(f.s), 1);
    EXPECT_EQ(page.column(), 1);
    EXPECT_EQ(f.p.row(1).find('X'), std::string::npos) << "the full page stays up";
  }
}

TEST(SlotPage, CallsignAndWordPagesFillEveryOtherRowThenPause) {
  struct Case {
    SlotPage page;
    int per_row, width;
  };
  for (Case c : {Case{callsign_page(), 7, 11}, Case{word_page(), 4, 20}}) {
    testing::DrillFixture f;
    Places seen;
    for (int n = 1;; ++n) {
      ASSERT_TRUE(seen.insert({c.page.row(), c.page.column()}).second) << "slot " << n;
      const bool full = c.page.advance(f.s);
      // Seven a row fill the page at slot 98, four a row at slot 56.
      ASSERT_EQ(full, n == c.per_row * 14) << "slot " << n;
      if (full) break;
    }
    EXPECT_EQ(seen, whole_page(c.per_row, c.width));
    // advance has already reset the position; SlotPage needs no new_page call.
    EXPECT_EQ(c.page.row(), 1);
    EXPECT_EQ(c.page.column(), 1);
  }
}

}  // namespace
}  // namespace kv
