/*
 * Checks the screen grid through its public calls: mode changes, where items land, scrolling and
 * windows. Each test builds its own Screen, draws a little and then reads cells or rows back in
 * absolute coordinates, while row() and col() answer relative to the window. The expected
 * positions follow from 80 columns and from the rule that a full row wraps only when more output
 * comes.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Drops trailing blanks only; leading ones stay, so a window that starts at column 2 shows up as
// one space before the text.
std::string trimmed(const Screen& s, int row) {
  std::string t = s.row_text(row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

TEST(ScreenModes, SizesAndClearing) {
  Screen s;
  EXPECT_EQ(s.rows(), 30);
  s.set_mode(ScreenMode::graphics_80x60);
  EXPECT_EQ(s.rows(), 60);
  s.set_mode(ScreenMode::text_80x25);
  EXPECT_EQ(s.rows(), 25);
  s.print("X");
  // A real change of mode rebuilds the grid, so the X is gone and the cursor is home.
  s.set_mode(ScreenMode::graphics_80x30);
  EXPECT_EQ(s.at(1, 1).ch, ' ');
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
}

// Switching to the mode already in force changes nothing: what is on the
// screen stays, and so does the cursor.
TEST(ScreenModes, TheModeInForceKeepsTheGrid) {
  Screen s;
  s.set_mode(ScreenMode::graphics_80x60);
  s.locate(59, 1);
  s.print("LAST EXCHANGE");
  s.set_mode(ScreenMode::graphics_80x60);
  EXPECT_EQ(trimmed(s, 59), "LAST EXCHANGE");
  EXPECT_EQ(s.row(), 59);
  // The text has 13 characters, so the cursor stays at column 14.
  EXPECT_EQ(s.col(), 14);
}

TEST(ScreenOutput, CellsKeepColourAndBlink) {
  Screen s;
  s.set_background(colour::blue);
  s.set_colour(colour::white + colour::blink);
  s.print("A");
  // white + blink is 15 + 16 = 31, which is stored as colour 15 and the blink flag.
  EXPECT_EQ(s.at(1, 1), (Cell{'A', 15, 1, true}));
  // A colour below 16 also turns blinking off; the background stays blue.
  s.set_colour(colour::green);
  s.print("B");
  EXPECT_EQ(s.at(1, 2), (Cell{'B', 2, 1, false}));
}

// Given a cursor column and an item, where each piece lands.
struct FitCase {
  int col;
  std::string item;
  int row_after_first_char;  // row of the item's first character
  int col_of_first_char;
};

class ItemFit : public ::testing::TestWithParam<FitCase> {};

// Looks only at the first character, which is enough to tell whether the item moved. From column
// 77 there are 80 - 77 + 1 = 4 places left, so five characters start on row 6.
TEST_P(ItemFit, ItemIsNotSplitUnlessFromColumnOne) {
  const auto& c = GetParam();
  Screen s;
  s.locate(5, c.col);
  s.print(c.item);
  EXPECT_EQ(s.at(c.row_after_first_char, c.col_of_first_char).ch, static_cast<uint8_t>(c.item[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItemFit,
    ::testing::Values(FitCase{76, "[AR] ", 5, 76},              // exactly fits: 76..80
                      FitCase{77, "[AR] ", 6, 1},               // one short: next row
                      FitCase{78, "[AR] ", 6, 1},               // the sounder's case
                      FitCase{80, "A", 5, 80},                  // single char at the last column
                      FitCase{1, std::string(100, 'x'), 5, 1},  // long item from column 1
                      FitCase{2, std::string(80, 'y'), 6, 1}));

TEST(ScreenOutput, LongItemFromColumnOneContinuesOnNextRow) {
  Screen s;
  // 80 characters fill row 1 and the other 20 go to row 2, which leaves the cursor at column 21.
  s.print(std::string(100, 'x'));
  EXPECT_EQ(trimmed(s, 1), std::string(80, 'x'));
  EXPECT_EQ(trimmed(s, 2), std::string(20, 'x'));
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.col(), 21);
}

TEST(ScreenOutput, FullRowLeavesCursorPending) {
  Screen s;
  s.locate(3, 1);
  s.print(std::string(80, '='));
  // The line end after a full row adds no empty row.
  s.newline();
  s.print("N");
  // Row 4 and not 5: the line end uses up the pending wrap instead of adding to it.
  EXPECT_EQ(s.at(4, 1).ch, 'N');
}

TEST(ScreenOutput, PendingCursorReportsStartOfNextRow) {
  Screen s;
  s.locate(3, 1);
  s.print(std::string(80, '='));
  // The cursor is still held on row 3, but it reports where the next character will land.
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 1);
  s.print("z");
  EXPECT_EQ(s.at(4, 1).ch, 'z');
}

TEST(ScreenOutput, FullLastRowDoesNotScrollUntilMoreIsWritten) {
  Screen s;
  s.locate(1, 1);
  s.print("top");
  s.locate(30, 1);
  s.print(std::string(80, '#'));
  EXPECT_EQ(trimmed(s, 1), "top");
  EXPECT_EQ(trimmed(s, 30), std::string(80, '#'));
  // There is no row below to report, so the pending cursor stays on row 30.
  EXPECT_EQ(s.row(), 30);
  s.print("!");  // now it scrolls
  // One scroll moves the full row from 30 to 29 and the blank row 29 to 28.
  EXPECT_EQ(trimmed(s, 28), "");
  EXPECT_EQ(trimmed(s, 29), std::string(80, '#'));
  EXPECT_EQ(trimmed(s, 30), "!");
}

TEST(ScreenOutput, LineEndOnLastRowScrolls) {
  Screen s;
  s.print_line("first");
  s.locate(30, 1);
  s.print("last");
  s.newline();
  EXPECT_EQ(trimmed(s, 29), "last");
  EXPECT_EQ(trimmed(s, 30), "");
  EXPECT_EQ(s.row(), 30);
}

TEST(ScreenOutput, NumbersArePrintedAsOneItem) {
  Screen s;
  s.print("PAUSA DE");
  s.print_number(5);
  s.print("SEGUNDOS");
  // The spaces around the 5 come from the number's own text, since neither string has one there.
  EXPECT_EQ(trimmed(s, 1), "PAUSA DE 5 SEGUNDOS");
  s.locate(2, 1);
  s.print_number(-2.5f);
  s.print_picture("#### ", 800);
  s.print("Hz");
  EXPECT_EQ(trimmed(s, 2), "-2.5  800 Hz");
}

TEST(ScreenWindow, OutputAndScrollStayInside) {
  Screen s;
  s.set_mode(ScreenMode::text_80x25);
  s.print_line("outside");
  s.set_window(3, 2, 5, 79);
  s.print_line("one");
  s.print_line("two");
  s.print_line("three");
  // The window has three rows, so the line end after "three" scrolled "one" out and this lands on
  // screen row 5, window row 3.
  s.print("four");
  EXPECT_EQ(trimmed(s, 1), "outside");
  EXPECT_EQ(trimmed(s, 3), " two");
  EXPECT_EQ(trimmed(s, 4), " three");
  EXPECT_EQ(trimmed(s, 5), " four");
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.col(), 5);
}

TEST(ScreenWindow, InsertAndDeleteLines) {
  Screen s;
  s.set_mode(ScreenMode::text_80x25);
  s.set_window(3, 2, 5, 79);
  s.set_background(colour::blue);
  s.clear();
  s.print_line("a");
  s.print_line("b");
  s.print("c");
  // The blank row pushes a and b down to rows 4 and 5, and c falls off the bottom.
  s.insert_line(1);
  EXPECT_EQ(trimmed(s, 3), "");
  EXPECT_EQ(s.at(3, 2).bg, 1);
  EXPECT_EQ(trimmed(s, 4), " a");
  EXPECT_EQ(trimmed(s, 5), " b");
  // The first deletion removes the blank row and the second removes a, which brings b up to row 3.
  s.delete_line(1);
  s.delete_line(1);
  EXPECT_EQ(trimmed(s, 3), " b");
  EXPECT_EQ(trimmed(s, 4), "");
  EXPECT_EQ(s.at(1, 1).bg, 0);  // outside the window untouched
}

TEST(ScreenWindow, WindowWidthGovernsFitAndPending) {
  Screen s;
  s.set_mode(ScreenMode::text_80x25);
  s.set_window(3, 2, 23, 79);
  // Columns 2..79 make 78 places, so this fills the window's row exactly and column 80 stays
  // blank.
  s.print(std::string(78, 'L'));
  s.newline();
  s.print("next");
  EXPECT_EQ(s.text_at(4, 2, 4), "next");
  EXPECT_EQ(s.at(3, 80).ch, ' ');
}

}  // namespace
}  // namespace kv
