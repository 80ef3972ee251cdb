#include "paddle/paddle_keyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/practice_settings.h"
#include "platform/ticks.h"

namespace kv {
namespace {

constexpr int kWpm = 20;
const int64_t kDot = dot_ns_at(kWpm);

struct Contact {
  double at_dots;
  bool dit, dah;
};

// The keyer's output for contacts changing at the given times (in dots),
// run until nothing is left to do.
std::vector<KeyEdge> key(PaddleMode mode, const std::vector<Contact>& contacts, int weight = 50) {
  PaddleKeyer k({mode, kWpm, weight, 2'000'000});
  std::vector<KeyEdge> out;
  for (const Contact& c : contacts)
    k.input(c.dit, c.dah, static_cast<int64_t>(c.at_dots * static_cast<double>(kDot)), out);
  for (int guard = 0; k.next_ns() != PaddleKeyer::kNever && guard < 1000; ++guard)
    k.advance(k.next_ns(), out);
  return out;
}

// Marks as "." and "-", a space between elements of other than one dot as
// " "; a mark of any other length as "?".
std::string elements(const std::vector<KeyEdge>& edges) {
  std::string s;
  for (size_t i = 0; i + 1 < edges.size(); i += 2) {
    EXPECT_TRUE(edges[i].down);
    EXPECT_FALSE(edges[i + 1].down);
    if (i > 0 && edges[i].at_ns - edges[i - 1].at_ns != kDot) s += ' ';
    const int64_t mark = edges[i + 1].at_ns - edges[i].at_ns;
    s += mark == kDot ? '.' : mark == 3 * kDot ? '-' : '?';
  }
  EXPECT_EQ(edges.size() % 2, 0u);
  return s;
}

struct SqueezeCase {
  const char* name;
  std::vector<Contact> contacts;
  std::string iambic_a, iambic_b, ultimatic;
};

void PrintTo(const SqueezeCase& c, std::ostream* os) {
  *os << c.name;
}

class Squeeze : public ::testing::TestWithParam<SqueezeCase> {};

TEST_P(Squeeze, EachModeSendsItsDefinition) {
  const SqueezeCase& c = GetParam();
  EXPECT_EQ(elements(key(PaddleMode::iambic_a, c.contacts)), c.iambic_a) << "iambic-a";
  EXPECT_EQ(elements(key(PaddleMode::iambic_b, c.contacts)), c.iambic_b) << "iambic-b";
  EXPECT_EQ(elements(key(PaddleMode::ultimatic, c.contacts)), c.ultimatic) << "ultimatic";
}

// Times in dots; both paddles pressed together count as the dit first. A dit is its mark 0..1 and
// its space 1..2, a dah 0..3, 3..4.
INSTANTIATE_TEST_SUITE_P(
    Keyer, Squeeze,
    ::testing::Values(
        // Released during the dah: A finishes it, B adds the opposite dit.
        SqueezeCase{
            "squeeze_released_in_dah", {{0, true, true}, {3.5, false, false}}, ".-", ".-.", ".."},
        // Released during the dit's mark: B adds a dah.
        SqueezeCase{"squeeze_released_in_second_dit",
                    {{0, true, true}, {6.5, false, false}},
                    ".-.",
                    ".-.-",
                    "...."},
        SqueezeCase{"dah_first_squeeze",
                    {{0, false, true}, {0.5, true, true}, {7.5, false, false}},
                    "-.-",
                    "-.-.",
                    "-.."},
        // A dit tapped during a dah is remembered, in every mode.
        SqueezeCase{"dit_memory",
                    {{0, false, true}, {1.0, true, true}, {1.2, false, true}, {2.0, false, false}},
                    "-.",
                    "-.",
                    "-."},
        // ... and during the space after it.
        SqueezeCase{
            "dit_memory_in_space",
            {{0, false, true}, {0.5, false, false}, {3.5, true, false}, {3.7, false, false}},
            "-.",
            "-.",
            "-."},
        SqueezeCase{"dah_memory",
                    {{0, true, false}, {0.3, true, true}, {0.5, false, false}},
                    ".-",
                    ".-",
                    ".-"},
        SqueezeCase{
            "one_paddle_repeats", {{0, true, false}, {4.5, false, false}}, "...", "...", "..."},
        // Dit held, dah added in the dit's space: A and B alternate, Ultimatic
        // keeps to the dah pressed last.
        SqueezeCase{"last_pressed",
                    {{0, true, false}, {1.5, true, true}, {6.5, true, false}, {7.5, false, false}},
                    ".-.",
                    ".-.-",
                    ".--"},
        SqueezeCase{"nothing_pressed", {}, "", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Keyer, ElementLengthsAreTheTypedDotAtTheWorkingSpeed) {
  for (int wpm : {5, 20, 35, 60}) {
    const int64_t typed = steps_to_counts(tick_steps(kSpeedConstant / static_cast<float>(wpm))) *
                          1'000'000'000 / kTimerHz;
    EXPECT_EQ(dot_ns_at(wpm), typed) << wpm;
  }
}

TEST(Keyer, ElementsStartOnTheContactAndKeepExactTimes) {
  PaddleKeyer k({PaddleMode::iambic_b, kWpm, 50, 2'000'000});
  std::vector<KeyEdge> out;
  k.input(false, true, 1000, out);
  ASSERT_EQ(out, (std::vector<KeyEdge>{{true, 1000}}));
  EXPECT_EQ(k.next_ns(), 1000 + 3 * kDot);
  k.input(false, false, 2000, out);
  k.advance(1000 + 4 * kDot, out);
  EXPECT_EQ(out, (std::vector<KeyEdge>{{true, 1000}, {false, 1000 + 3 * kDot}}));
  EXPECT_EQ(k.next_ns(), PaddleKeyer::kNever);
}

TEST(Keyer, WeightLengthensTheMarkAndShortensTheSpace) {
  const auto edges = key(PaddleMode::iambic_b, {{0, true, false}, {3.0, false, false}}, 60);
  ASSERT_EQ(edges.size(), 4u);
  const int64_t extra = kDot * 10 / 50;
  EXPECT_EQ(edges[1].at_ns - edges[0].at_ns, kDot + extra);
  EXPECT_EQ(edges[2].at_ns - edges[1].at_ns, kDot - extra);
}

TEST(Keyer, SpeedChangesFromTheNextElement) {
  PaddleKeyer k({PaddleMode::iambic_b, 20, 50, 2'000'000});
  std::vector<KeyEdge> out;
  k.input(true, false, 0, out);
  k.set_wpm(40);
  k.advance(2 * dot_ns_at(20), out);  // the first dit at 20, the second starts
  k.input(false, false, 2 * dot_ns_at(20) + 1, out);
  k.advance(PaddleKeyer::kNever - 1, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].at_ns - out[0].at_ns, dot_ns_at(20));
  EXPECT_EQ(out[3].at_ns - out[2].at_ns, dot_ns_at(40));
}

TEST(Keyer, BugSendsDitsAndTheDahByHand) {
  const auto edges =
      key(PaddleMode::bug,
          {{0, true, false}, {4.5, false, false}, {6.0, false, true}, {9.7, false, false}});
  ASSERT_EQ(edges.size(), 8u);
  EXPECT_EQ(elements({edges.begin(), edges.begin() + 6}), "...");
  EXPECT_EQ(edges[6].at_ns, 6 * kDot);
  EXPECT_EQ(edges[7].at_ns, static_cast<int64_t>(9.7 * static_cast<double>(kDot)));
}

TEST(Keyer, StraightKeyFollowsTheContactDebounced) {
  constexpr int64_t kMs = 1'000'000;
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, bool>> contact;
    std::vector<KeyEdge> want;
  };
  const Case cases[] = {
      {"clean", {{0, true}, {80 * kMs, false}}, {{true, 0}, {false, 80 * kMs}}},
      {"bounces_on_both_edges",
       {{0, true},
        {kMs / 2, false},
        {kMs, true},
        {80 * kMs, false},
        {81 * kMs, true},
        {81 * kMs + kMs / 2, false}},
       {{true, 0}, {false, 80 * kMs}}},
      // Open again within the debounce time and for good: up once it is over.
      {"short_touch", {{0, true}, {kMs, false}}, {{true, 0}, {false, 2 * kMs}}},
  };
  for (const Case& c : cases) {
    PaddleKeyer k({PaddleMode::straight, kWpm, 50, 2 * kMs});
    std::vector<KeyEdge> out;
    for (auto [t, down] : c.contact) k.input(down, false, t, out);
    k.advance(PaddleKeyer::kNever - 1, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(Keyer, StopLiftsTheKeyAtOnceWhilePaddlesAreHeld) {
  for (PaddleMode mode : {PaddleMode::iambic_b, PaddleMode::straight, PaddleMode::bug}) {
    PaddleKeyer k({mode, kWpm, 50, 2'000'000});
    std::vector<KeyEdge> out;
    k.input(true, true, 0, out);
    k.stop(kDot / 3, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), (KeyEdge{false, kDot / 3})) << paddle_mode_name(mode);
    EXPECT_EQ(k.next_ns(), PaddleKeyer::kNever);
  }
}

}  // namespace
}  // namespace kv
