/*
 * Runs tables of texts through the two readers, which differ in how they treat what surrounds the
 * number. leading_number takes what it can from the start and falls back to 0, while input_number
 * accepts a text only when nothing but blanks is left over. The same text can therefore appear in
 * both tables with different results, as "12abc" does: 12 in one, no number in the other.
 */
#include "core/number_reading.h"

#include <gtest/gtest.h>

#include <limits>

namespace kv {
namespace {

struct LeadingCase {
  const char* text;
  float value;
};

class LeadingNumber : public ::testing::TestWithParam<LeadingCase> {};

// Every form the number writer produces, and what damaged text reads as.
TEST_P(LeadingNumber, ReadsTheNumberAtTheStart) {
  // The comparison is exact, so the reader must round to the same float as the literal in the
  // table.
  EXPECT_EQ(leading_number(GetParam().text), GetParam().value) << GetParam().text;
}

// "5E" and "5E+" stop before the E because no exponent digits follow. 1E+99 does not fit a float
// and becomes the largest one, with the sign applied afterwards, while 1E-99 becomes 0. The long
// run of zeros shows that the count of digits alone does not cause an overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, LeadingNumber,
    ::testing::Values(
        LeadingCase{" 800 ", 800}, LeadingCase{"800", 800}, LeadingCase{" 1.745833 ", 1.745833f},
        LeadingCase{" .2116162 ", .2116162f}, LeadingCase{"-3.5 ", -3.5f},
        LeadingCase{" 1E+07 ", 1e7f}, LeadingCase{" 3.333333E-02 ", 3.333333e-2f},
        LeadingCase{"2.5e3", 2500}, LeadingCase{"+5", 5}, LeadingCase{"", 0}, LeadingCase{"   ", 0},
        LeadingCase{"abc", 0}, LeadingCase{"-", 0}, LeadingCase{".", 0}, LeadingCase{"12,34", 12},
        LeadingCase{"12 34", 12}, LeadingCase{"12abc", 12}, LeadingCase{"5E", 5},
        LeadingCase{"5E+", 5}, LeadingCase{"7.", 7}, LeadingCase{"\t9", 9},
        LeadingCase{"1E+99", std::numeric_limits<float>::max()},
        LeadingCase{"-1E+99", -std::numeric_limits<float>::max()}, LeadingCase{"1E-99", 0},
        LeadingCase{"0000000000000000000000000000000042", 42}));

struct InputCase {
  const char* text;
  std::optional<float> value;
};

class InputNumber : public ::testing::TestWithParam<InputCase> {};

// A numeric prompt's answer: one number between blanks; empty is 0; anything
// else is refused so that the prompt asks again.
TEST_P(InputNumber, OneNumberOrNothing) {
  // Optionals are compared, so a refused text (nullopt) differs from an accepted 0.
  EXPECT_EQ(input_number(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputNumber,
    ::testing::Values(InputCase{"", 0.0f}, InputCase{"   ", 0.0f}, InputCase{"800", 800.0f},
                      InputCase{"  800  ", 800.0f}, InputCase{"-12.5", -12.5f},
                      InputCase{"+7", 7.0f}, InputCase{".5", 0.5f}, InputCase{"1E3", 1000.0f},
                      InputCase{"1e-1", 0.1f}, InputCase{"abc", std::nullopt},
                      InputCase{"12abc", std::nullopt}, InputCase{"8 00", std::nullopt},
                      InputCase{"-", std::nullopt}, InputCase{".", std::nullopt},
                      InputCase{"1,5", std::nullopt}));

}  // namespace
}  // namespace kv
