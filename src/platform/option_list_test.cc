/*
 * Checks the splitting of option lists and the strict reading of whole numbers, above all for
 * empty parts and rejected input.
 */
#include "platform/option_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kv {
namespace {

struct WholeCase {
  const char* text;
  bool ok;
  int value;  // when ok
};

// GoogleTest finds this by the argument's type and prints the text instead of the struct's raw
// bytes when it shows a case.
void PrintTo(const WholeCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class WholeNumber : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumber, AllOfTheTextInTheRangeOrNothingChanges) {
  const WholeCase& c = GetParam();
  // 777 lies outside the range -5 to 100, so finding it afterwards proves that a refused text left
  // out alone.
  int out = 777;
  EXPECT_EQ(whole_number(c.text, -5, 100, out), c.ok) << c.text;
  EXPECT_EQ(out, c.ok ? c.value : 777) << c.text;
}

// 101 and -6 are one step past the limits; the row of nines does not fit an int and fails in the
// parsing, before the range is looked at.
INSTANTIATE_TEST_SUITE_P(Table, WholeNumber,
                         ::testing::Values(WholeCase{"0", true, 0}, WholeCase{"100", true, 100},
                                           WholeCase{"-5", true, -5}, WholeCase{"007", true, 7},
                                           WholeCase{"101", false, 0}, WholeCase{"-6", false, 0},
                                           WholeCase{"", false, 0}, WholeCase{"+5", false, 0},
                                           WholeCase{" 5", false, 0}, WholeCase{"5 ", false, 0},
                                           WholeCase{"5x", false, 0}, WholeCase{"5.0", false, 0},
                                           WholeCase{"-", false, 0},
                                           WholeCase{"99999999999999999999", false, 0}));

TEST(SplitList, KeepsEveryPartEmptyOnesToo) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(split_list("", ','), Parts{""});
  EXPECT_EQ(split_list("/dev/ttyUSB0", ','), Parts{"/dev/ttyUSB0"});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(split_list("a,,b,", ','), (Parts{"a", "", "b", ""}));
  EXPECT_EQ(split_list("x:y,z", ':'), (Parts{"x", "y,z"}));
}

TEST(ListOption, SplitsAtTheFirstEqualsSign) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    bool has_value;
  };
  for (const Case& c : {Case{"swap", "swap", "", false}, Case{"mode=bug", "mode", "bug", true},
                        Case{"weight=", "weight", "", true}, Case{"=5", "", "5", true},
                        Case{"a=b=c", "a", "b=c", true}, Case{"", "", "", false}}) {
    const ListOption o = list_option(c.text);
    EXPECT_EQ(o.name, c.name) << c.text;
    EXPECT_EQ(o.value, c.value) << c.text;
    // The value is empty for both "swap" and "weight=", so only has_value tells them apart.
    EXPECT_EQ(o.has_value, c.has_value) << c.text;
  }
}

}  // namespace
}  // namespace kv
