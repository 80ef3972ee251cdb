/*
 * Checks the three number writers against exact texts, with values placed on both sides of each
 * change of form.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct DigitsCase {
  float value;
  const char* digits;
};

class NumberDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(NumberDigits, SevenSignificantDigitsFixedOrExponent) {
  EXPECT_EQ(number_digits(GetParam().value), GetParam().digits);
}

// 9999999 fills the seven places and 1e7 would need eight. 0.1234567 ends at the seventh decimal
// and stays fixed; 0.01234567 would need an eighth. -3.5 gives "3.5" because the digits carry no
// sign.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberDigits,
    ::testing::Values(DigitsCase{800, "800"}, DigitsCase{0, "0"}, DigitsCase{1, "1"},
                      DigitsCase{20.95f / 12, "1.745833"}, DigitsCase{5.2375f, "5.2375"},
                      DigitsCase{20.95f / 99, ".2116162"}, DigitsCase{0.05f, ".05"},
                      DigitsCase{2.5f, "2.5"}, DigitsCase{1e7f, "1E+07"},
                      DigitsCase{9999999, "9999999"}, DigitsCase{0.03333333f, "3.333333E-02"},
                      DigitsCase{0.001f, ".001"}, DigitsCase{1e-8f, "1E-08"},
                      DigitsCase{123456789.0f, "1.234568E+08"}, DigitsCase{-3.5f, "3.5"},
                      DigitsCase{20.95f / 15, "1.396667"}, DigitsCase{1e38f, "1E+38"},
                      DigitsCase{0.1234567f, ".1234567"}, DigitsCase{0.01234567f, "1.234567E-02"}));

TEST(PlainNumber, SignPositionAndTrailingBlank) {
  EXPECT_EQ(plain_number(5), " 5 ");
  EXPECT_EQ(plain_number(0), " 0 ");
  // The power of ten of the last digit is -2 with two digits, so no zero stands between the point
  // and "25".
  EXPECT_EQ(plain_number(-0.25f), "-.25 ");
}

struct PictureCase {
  const char* picture;
  double value;
  const char* text;
};

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, RoundedRightAlignedOrPercentOnOverflow) {
  EXPECT_EQ(picture_number(GetParam().picture, GetParam().value), GetParam().text);
}

// 14.999999 is rounded before its width is measured. 32767 overflows four places, yet the
// picture's blank still follows it. -5 fills "##" with its sign, while -15 needs three places.
INSTANTIATE_TEST_SUITE_P(
    Table, Picture,
    ::testing::Values(PictureCase{"#### ", 800, " 800 "}, PictureCase{"#### ", 1600, "1600 "},
                      PictureCase{"## ", 14.999999, "15 "}, PictureCase{"##", 5, " 5"},
                      PictureCase{"##", 123, "%123"}, PictureCase{"#### ", 32767, "%32767 "},
                      PictureCase{"##", -5, "-5"}, PictureCase{"##", -15, "%-15"},
                      PictureCase{"##", 0.4, " 0"}));

}  // namespace
}  // namespace kv
