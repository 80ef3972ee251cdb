/*
 * Checks the alignment of a copy with its item and the figures built on it: percentages, the tally
 * over several items and the ranking of missed characters. The tally tests feed real score_copy
 * results into CopyTally, so a change in the alignment can show up there too.
 */
#include "copy/copy_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "copy/copy_tally.h"

namespace kv {
namespace {

// One mark a character of the item: '=' right, 'W' wrong, 'M' missing.
std::string marks_text(const ItemScore& s) {
  std::string out;
  for (CopyMark m : s.marks) out += m == CopyMark::right ? '=' : m == CopyMark::wrong ? 'W' : 'M';
  return out;
}

// marks holds one letter for each character of item, in the notation of marks_text; extra
// characters of the copy have no mark and appear only in the count.
struct Case {
  const char* what;
  const char* item;
  const char* copy;
  const char* marks;
  int right, extra;
};

// The copy is aligned with the item, so one slip costs one character and
// never shifts the rest of the item into errors.
TEST(ScoreCopy, AlignsTheCopyWithTheItem) {
  const Case cases[] = {
      {"all right", "KXQ7B", "KXQ7B", "=====", 5, 0},
      {"one wrong", "KXQ7B", "KXR7B", "==W==", 4, 0},
      {"one missing, the rest not shifted", "KXQ7B", "KX7B", "==M==", 4, 0},
      {"one extra, counted once", "KXQ7B", "KXQQ7B", "=====", 5, 1},
      {"nothing copied", "KXQ7B", "", "MMMMM", 0, 0},
      {"the last two missing", "KXQ7B", "KXQ", "===MM", 3, 0},
      {"the first missing", "KXQ7B", "XQ7B", "M====", 4, 0},
      {"a doubled letter copied once: the first is missing", "AAB", "AB", "M==", 2, 0},
      {"a swap costs two", "AB", "BA", "WW", 0, 0},
      {"more typed than sent", "E", "EISH", "=", 1, 3},
      {"a blank inside a word", "SAINT BRANDON", "SAINT BRANDON", "=============", 13, 0},
      {"the blank left out", "SAINT BRANDON", "SAINTBRANDON", "=====M=======", 12, 0},
      {"a blank in the wrong place", "CAPE TOWN", "CAP ETOWN", "===WW====", 7, 0},
      {"the stroke of a portable call", "3B6/JA3XY", "3B6/JA3XY", "=========", 9, 0},
      {"the stroke left out", "3B6/JA3XY", "3B6JA3XY", "===M=====", 8, 0},
      {"a stroke too many", "K1AB", "K1/AB", "====", 4, 1},
      {"signs of the sets", "?=,./", "?=,./", "=====", 5, 0},
      {"signs swapped", "-=./,", "=-./,", "WW===", 3, 0},
  };
  for (const Case& c : cases) {
    const ItemScore s = score_copy(c.item, c.copy);
    EXPECT_EQ(marks_text(s), c.marks) << c.what;
    EXPECT_EQ(s.right, c.right) << c.what;
    EXPECT_EQ(s.extra, c.extra) << c.what;
    EXPECT_EQ(s.sent, static_cast<int>(std::string(c.item).size())) << c.what;
    // With no extras and as many right as sent, the two texts must be equal, so plain comparison
    // gives the expected answer for each row.
    EXPECT_EQ(s.item_right(), std::string(c.item) == c.copy) << c.what;
  }
}

TEST(PerCent, RoundsHalvesUpAndSurvivesNothingSent) {
  // Each row is part, whole and result. 1 of 8 is 12.5 and has to give 13, and 0 of 0 has to give
  // 0.
  const int cases[][3] = {{0, 0, 0},  {0, 5, 0},  {5, 5, 100}, {1, 3, 33},
                          {2, 3, 67}, {1, 8, 13}, {45, 50, 90}};
  for (const auto& c : cases) EXPECT_EQ(per_cent(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

// The tally counts every character of the items, blanks only in the totals,
// and ranks the misses by rate, then by count.
TEST(CopyTally, CountsCharactersItemsAndMisses) {
  CopyTally t;
  t.add("AB CD", score_copy("AB CD", "AB CD"), 20);
  // The last Q pairs with the copied Q, so the middle one is missing: 2 right of 3, and one of the
  // three Qs sent in this test is missed.
  t.add("AQQ", score_copy("AQQ", "AQ"), 20);
  // Both characters are right, but the extra X keeps the item from counting as right, which leaves
  // only the first of the three.
  t.add("QZ", score_copy("QZ", "QZX"), 26);
  EXPECT_EQ(t.chars_sent, 10);
  EXPECT_EQ(t.chars_right, 9);
  EXPECT_EQ(t.chars_extra, 1);
  EXPECT_EQ(t.items, 3);
  EXPECT_EQ(t.items_right, 1);
  EXPECT_EQ(t.right_per_cent(), 90);
  // The mean over the items, (20 + 20 + 26) / 3; weighted by characters it would be 21.2.
  EXPECT_EQ(t.speed_wpm(), 22);
  EXPECT_EQ(t.by_char.count(' '), 0u);
  EXPECT_EQ(t.by_char.at('Q'), (CharCount{1, 3}));
  EXPECT_EQ(t.by_char.at('A'), (CharCount{0, 2}));
  const std::vector<WeakChar> expected = {{'Q', {1, 3}}};
  EXPECT_EQ(worst_chars(t.by_char, 5), expected);
}

TEST(WorstChars, HighestRateFirstThenMoreMissesThenTheCode) {
  const std::map<char, CharCount> counts = {{'A', {1, 10}}, {'B', {2, 4}}, {'C', {1, 2}},
                                            {'D', {0, 9}},  {'E', {3, 6}}, {'F', {1, 1}}};
  // B, C and E all miss half, so the number of misses orders them: E with 3, B with 2, C with 1.
  // The limit of three then cuts off C and A.
  const std::vector<WeakChar> expected = {{'F', {1, 1}}, {'E', {3, 6}}, {'B', {2, 4}}};
  EXPECT_EQ(worst_chars(counts, 3), expected);
  EXPECT_EQ(worst_chars(counts, 10).size(), 5u);  // D was never missed
}

}  // namespace
}  // namespace kv
