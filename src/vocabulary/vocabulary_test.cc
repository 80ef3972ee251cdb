/*
 * Checks that rows of the prefix and word tables stand where readers expect them, using just
 * prefix_entry and word_entry. Loops over the whole tables count prefix lengths, find repeats and
 * check spelling, while sample rows pin both ends of each prefix group and chosen words. An
 * inserted or dropped row shifts those behind it and so breaks later samples. A changed word
 * outside the samples passes if it keeps the spelling rules. The tests share no state and need no
 * order.
 */
#include "vocabulary/vocabulary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace kv {
namespace {

// Both ends are inclusive and count from 1. The row counts must add up to the size of the range:
// for 1 to 160, 137 + 23 = 160.
struct Group {
  int first, last;
  std::map<size_t, int> prefix_lengths;  // length -> rows
};

// The groups that readers select by row range, and the prefix lengths each holds.
TEST(PrefixTable, GroupsHoldTheirRowsAndPrefixLengths) {
  // The ranges skip rows 161, 233, 419 and 630, which hold the five-character home prefix; a home
  // row inside a group would add a length 5 and fail.
  const Group groups[] = {
      {1, 160, {{3, 137}, {2, 23}}},   {162, 232, {{3, 71}}},
      {234, 418, {{3, 121}, {4, 64}}}, {420, 629, {{3, 189}, {2, 20}, {4, 1}}},
      {631, 700, {{3, 67}, {4, 3}}},
  };
  for (const Group& g : groups) {
    std::map<size_t, int> lengths;
    for (int row = g.first; row <= g.last; ++row) ++lengths[prefix_entry(row).prefix.size()];
    // Comparing whole maps also catches a length that the group does not list, even on a single
    // row.
    EXPECT_EQ(lengths, g.prefix_lengths) << "rows " << g.first << "-" << g.last;
  }
}

TEST(PrefixTable, HomeRowsSeparateTheGroupsAndNothingElseRepeats) {
  std::set<int> home_rows;
  std::set<std::string_view> prefixes;
  for (int row = 1; row <= kPrefixRows; ++row) {
    PrefixEntry e = prefix_entry(row);
    if (e.prefix == "Q0XYZ") {
      home_rows.insert(row);
      EXPECT_EQ(e.place, "VERDA");
    } else {
      EXPECT_TRUE(prefixes.insert(e.prefix).second) << "repeated " << e.prefix;
    }
  }
  // An exact set, so a missing home row fails as well as an extra one.
  EXPECT_EQ(home_rows, (std::set<int>{161, 233, 419, 630}));
}

TEST(PrefixTable, EntriesAreUpperCaseLettersDigitsAndBlanks) {
  for (int row = 1; row <= kPrefixRows; ++row) {
    PrefixEntry e = prefix_entry(row);
    EXPECT_THAT(std::string(e.prefix), ::testing::MatchesRegex("[A-Z0-9]+")) << row;
    // One to three words with single blanks between them; an empty place or a blank at either end
    // fails.
    EXPECT_THAT(std::string(e.place), ::testing::MatchesRegex("[A-Z]+( [A-Z]+){0,2}")) << row;
    EXPECT_LE(e.place.size(), 15u) << row;
  }
}

TEST(PrefixTable, SampleRows) {
  struct Case {
    int row;
    std::string_view prefix, place;
  };
  const Case cases[] = {
      {1, "1A0", "SOVMAL"},     {93, "K1", "BANGOR ME"},        {160, "ZF2", "CAYMAN"},
      {162, "3B6", "AGALEGA"},  {163, "3B7", "SAINT BRANDON"},  {232, "ZS8", "MARION"},
      {234, "3D2S", "SUVA"},    {237, "4K1", "DRUZHNAYA BASE"}, {418, "ZY0T", "TRINDADE"},
      {420, "3DA0", "MBABANE"}, {629, "ZS6", "JOHANNESBURG"},   {631, "2A7", "ST HELIER"},
      {664, "LU8X", "USHUAIA"}, {700, "ZP6", "LAMBARE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prefix_entry(c.row).prefix, c.prefix) << c.row;
    EXPECT_EQ(prefix_entry(c.row).place, c.place) << c.row;
  }
}

TEST(PrefixTable, UsCallAreasStandInGroupA) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    // K0 stands on row 92, so '1' gives row 93 and '9' gives row 101.
    int k = 92 + (digit - '0');
    EXPECT_EQ(prefix_entry(k).prefix, std::string("K") + digit);
  }
  EXPECT_EQ(prefix_entry(134).prefix, "W0");
  EXPECT_EQ(prefix_entry(143).prefix, "W9");
}

TEST(WordTable, CategoriesAndNameBlocksStandWhereReadersDrawThem) {
  struct Case {
    int row;
    std::string_view word;
  };
  const Case cases[] = {
      {1, "30L1"},      {2, "ALFA 87A"}, {8, "TL922A"},      {9, "2EL QUAD"},   {25, "ZEPP"},
      {26, "FT1000"},   {51, "TS950S"},  {52, "RAINING"},    {61, "WINDY"},     {62, "AKI"},
      {100, "ZUMI"},    {101, "KEN"},    {102, "TED"},       {103, "KIM"},      {119, "ZEN"},
      {120, "ADRIANO"}, {141, "MARIO"},  {142, "ALEJANDRA"}, {168, "VIRGINIA"}, {169, "ABEL"},
      {203, "BRUNO"},   {229, "WALTER"}, {230, "IVAN"},      {249, "YURI"},     {253, "NICK"},
      {254, "SANDY"},   {265, "YVES"},   {266, "JEAN"},      {268, "PHIL"},     {269, "FRANK"},
      {373, "WERNER"},  {374, "WILLY"},  {390, "TOYIN"},     {391, "SHASER"},   {392, "DIETER"},
      {404, "KLAUD"},   {406, "WALT"},   {407, "ARPI"},      {450, "ZORAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(word_entry(c.row), c.word) << c.row;
}

TEST(WordTable, WordsAreUpperCaseLettersDigitsAndBlanks) {
  for (int row = 1; row <= kWordRows; ++row) {
    std::string w(word_entry(row));
    EXPECT_THAT(w, ::testing::MatchesRegex("[A-Z0-9]+( [A-Z0-9]+)*")) << row;
    EXPECT_LE(w.size(), 15u) << row;
  }
}

// One step outside gives the nearest end: 0 reads row 1 and 701 reads row 700. A row far below,
// such as -5, also lands on row 1.
TEST(Vocabulary, RowsOutsideTheTablesAreClampedIntoRange) {
  EXPECT_EQ(prefix_entry(0).prefix, "1A0");
  EXPECT_EQ(prefix_entry(701).prefix, "ZP6");
  EXPECT_EQ(word_entry(-5), "30L1");
  EXPECT_EQ(word_entry(451), "ZORAN");
}

}  // namespace
}  // namespace kv
