/*
 * Drives the pager with key sequences on a real Screen and reads the result back from the screen's
 * cells. A fixture draws the frame, fills the list and starts the pager; the tests then compare
 * the 21 window rows, and the line the pager holds as its top, with what the file should show
 * there. Further tests look at the cells around the window, at lines of the full 78 columns and at
 * keys that must change nothing.
 */
#include "help/help_pager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_viewer.h"
#include "platform/console.h"

namespace kv {
namespace {

const std::string kUp = extended_key(scan::kUp), kDown = extended_key(scan::kDown),
                  kPgUp = extended_key(scan::kPgUp), kPgDn = extended_key(scan::kPgDn),
                  kHome = extended_key(scan::kHome), kEnd = extended_key(scan::kEnd);

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A pager over lines "LINE 1".."LINE n" inside the monochrome frame, so that
// a write outside the window shows.
struct PagerFixture {
  // The pager member is built while the list is still empty, so start() has to come after the
  // appends: it takes the first line afresh and draws it.
  explicit PagerFixture(int n) {
    screen.set_mode(ScreenMode::text_80x25);
    draw_help_frame(screen, false, "TEST.HLP");
    for (int i = 1; i <= n; ++i) lines.append("LINE " + std::to_string(i));
    pager.start();
  }
  void press(const std::vector<std::string>& keys) {
    // A failed ASSERT leaves only press(), not the test that called it, so the checks after it
    // still run.
    for (const auto& k : keys) ASSERT_TRUE(pager.handle_key(k));
  }
  // The 21 window rows, trailing blanks removed.
  std::vector<std::string> page() const {
    std::vector<std::string> rows;
    // Column 2 and width 78 leave out the frame's sides in columns 1 and 80.
    for (int r = 3; r <= 23; ++r) rows.push_back(trimmed(screen.text_at(r, 2, 78)));
    return rows;
  }
  Screen screen;
  HelpLines lines;
  // Declared last because members are built in this order and the pager's constructor already
  // reads the list.
  HelpPager pager{screen, lines};
};

// What a page from line `from` of an n-line file looks like.
std::vector<std::string> page_from(int from, int n) {
  std::vector<std::string> rows;
  // Rows past line n are expected blank, so text left over from an earlier page fails the
  // comparison. For example, page_from(85, 100) is 16 lines and 5 empty rows.
  for (int i = from; i < from + 21; ++i) rows.push_back(i <= n ? "LINE " + std::to_string(i) : "");
  return rows;
}

struct PagingCase {
  const char* name;
  int lines;
  std::vector<std::string> keys;
  int top;  // the line expected on the first row
};

TEST(HelpPagerTest, KeysMoveThePageByTheirRules) {
  // The tops follow from the paging rules. With 33 lines PgDn acts as End and gives 33 - 20 = 13,
  // with 34 it turns a page to 1 + 21 = 22. In 100 lines four PgDn give 22, 43, 64 and 85, while
  // End gives 80.
  const std::vector<PagingCase> cases = {
      // Ten lines: nothing moves.
      {"10: Down", 10, {kDown}, 1},
      {"10: PgDn", 10, {kPgDn}, 1},
      {"10: End", 10, {kEnd}, 1},
      {"10: Up", 10, {kUp}, 1},
      {"10: PgUp", 10, {kPgUp}, 1},
      {"10: Home", 10, {kHome}, 1},
      // A page and a line.
      {"21: End", 21, {kEnd}, 1},
      {"21: Down", 21, {kDown}, 1},
      {"22: Down", 22, {kDown}, 2},
      {"22: Down at the end", 22, {kDown, kDown}, 2},
      {"22: PgDn goes to the end", 22, {kPgDn}, 2},
      // Fewer than 34 lines after the top: PgDn does what End does.
      {"30: PgDn", 30, {kPgDn}, 10},
      {"30: End", 30, {kEnd}, 10},
      {"30: PgDn twice", 30, {kPgDn, kPgDn}, 10},
      {"34: PgDn turns a page", 34, {kPgDn}, 22},
      {"33: PgDn goes to the end", 33, {kPgDn}, 13},
      // A long file.
      {"100: PgDn", 100, {kPgDn}, 22},
      {"100: PgDn twice", 100, {kPgDn, kPgDn}, 43},
      {"100: PgDn to the end", 100, {kPgDn, kPgDn, kPgDn, kPgDn}, 85},
      {"100: PgDn past the end", 100, {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}, 85},
      {"100: End", 100, {kEnd}, 80},
      {"100: End twice", 100, {kEnd, kEnd}, 80},
      {"100: End PgDn", 100, {kEnd, kPgDn}, 80},
      {"100: End Down", 100, {kEnd, kDown}, 80},
      {"100: End Up", 100, {kEnd, kUp}, 79},
      {"100: End PgUp", 100, {kEnd, kPgUp}, 59},
      {"100: End Home", 100, {kEnd, kHome}, 1},
      {"100: PgDn PgUp", 100, {kPgDn, kPgUp}, 1},
      {"100: PgUp stops at the first line", 100, {kDown, kDown, kPgUp}, 1},
      {"100: Down", 100, {kDown}, 2},
      {"100: Down Up", 100, {kDown, kUp}, 1},
      {"100: Up at the top", 100, {kUp}, 1},
      {"100: Up after PgDn", 100, {kPgDn, kUp, kUp}, 20},
      {"100: Down after PgDn", 100, {kPgDn, kDown, kDown, kDown}, 25},
  };
  for (const auto& c : cases) {
    PagerFixture f(c.lines);
    f.press(c.keys);
    // The screen and the pager's own position are compared separately, because a scroll that moves
    // one without the other would show only on later keys.
    EXPECT_EQ(f.page(), page_from(c.top, c.lines)) << c.name;
    EXPECT_EQ(f.pager.top_line()->text(), "LINE " + std::to_string(c.top)) << c.name;
  }
}

// Paging redraws, scrolls and inserts only inside the window: the frame
// around it and the bars stay whole.
TEST(HelpPagerTest, NeverTouchesTheFrame) {
  PagerFixture f(100);
  Screen before;
  before.set_mode(ScreenMode::text_80x25);
  draw_help_frame(before, false, "TEST.HLP");
  // The keys go through scrolling both ways, inserting at the top, whole redraws and the end of
  // the file.
  f.press({kDown, kPgDn, kUp, kEnd, kDown, kUp, kPgUp, kHome, kPgDn, kPgDn, kPgDn, kPgDn});
  // Rows 24 and 25 lie inside the lengthened window used for writing, so a scroll or clear made at
  // the wrong moment would show here.
  for (int r : {1, 2, 24, 25}) EXPECT_EQ(f.screen.row_text(r), before.row_text(r)) << "row " << r;
  for (int r = 3; r <= 23; ++r) {
    EXPECT_EQ(f.screen.at(r, 1).ch, 0xB3) << "row " << r;
    EXPECT_EQ(f.screen.at(r, 80).ch, 0xB3) << "row " << r;
  }
}

TEST(HelpPagerTest, FullWidthLinesFillTheirRowOnly) {
  Screen screen;
  screen.set_mode(ScreenMode::text_80x25);
  HelpLines lines;
  // The letter tells the lines apart: row 3 should hold 'a' and row 23, twenty lines on, 'u'.
  for (int i = 0; i < 30; ++i) lines.append(std::string(78, static_cast<char>('a' + i % 26)));
  HelpPager pager(screen, lines);
  pager.start();
  // Down writes a full line on row 21 and Up writes one on row 1, the two places where a wrap
  // could disturb the neighbouring row.
  pager.handle_key(kDown);
  pager.handle_key(kUp);
  for (int r = 3; r <= 23; ++r)
    EXPECT_EQ(screen.text_at(r, 2, 78), std::string(78, static_cast<char>('a' + (r - 3) % 26)))
        << "row " << r;
  // No frame is drawn in this test, so row 24 is blank unless text has spilled out of the page.
  EXPECT_EQ(screen.row_text(24), std::string(80, ' '));
}

TEST(HelpPagerTest, EscapeEndsAndOtherKeysAreIgnored) {
  PagerFixture f(100);
  // Starting from the second page makes a key that wrongly jumps to the top visible.
  f.press({kPgDn});
  const std::vector<std::string> shown = f.page();
  for (const std::string& k : {std::string("a"), std::string("\r"), std::string(" "),
                               extended_key(scan::kLeft), extended_key(scan::kF1)}) {
    EXPECT_TRUE(f.pager.handle_key(k));
    EXPECT_EQ(f.page(), shown);
  }
  EXPECT_FALSE(f.pager.handle_key(std::string(1, kEscape)));
}

}  // namespace
}  // namespace kv
