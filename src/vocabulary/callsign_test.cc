#include "vocabulary/callsign.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "morse/morse_table.h"
#include "testing/fake_platform.h"
#include "vocabulary/vocabulary.h"

namespace kv {
namespace {

using testing::FakePlatform;

struct CallsignFixture {
  CallsignFixture() : s(p.console, practice_table()) {}
  FakePlatform p;
  Session s;
};

bool all_letters(std::string_view t) {
  for (char c : t)
    if (c < 'A' || c > 'Z') return false;
  return !t.empty();
}

// Many callsigns on one row: how many suffix letters occur, and how often.
std::map<size_t, int> suffix_lengths(CallsignFixture& f, int row, int draws) {
  const std::string_view prefix = prefix_entry(row).prefix;
  std::map<size_t, int> seen;
  for (int i = 0; i < draws; ++i) {
    std::string call = callsign_on_row(f.s, row);
    EXPECT_EQ(call.substr(0, prefix.size()), prefix);
    EXPECT_GE(call.size(), 4u) << call;
    EXPECT_TRUE(all_letters(std::string_view(call).substr(prefix.size()))) << call;
    ++seen[call.size() - prefix.size()];
  }
  return seen;
}

std::set<size_t> keys(const std::map<size_t, int>& m) {
  std::set<size_t> k;
  for (const auto& [len, count] : m) k.insert(len);
  return k;
}

TEST(CallsignOnRow, SuffixLengthsFollowTheGroupAndPrefixLength) {
  struct Case {
    int row;
    std::set<size_t> suffix;
  };
  const Case cases[] = {
      {1, {1, 2, 3}},    // 1A0, group A: one to three letters
      {93, {2, 3}},      // K1: a single letter is doubled to reach four characters
      {162, {1, 2, 3}},  // 3B6, group B
      {234, {1, 2}},     // 3D2S: four characters never get three letters
      {418, {1, 2}},     // ZY0T
      {420, {2}},        // 3DA0, group D with four characters: exactly two
      {466, {2, 3}},     // F6, group D: never a single letter
      {490, {2, 3}},     // JA1
      {664, {2}},        // LU8X, group E with four characters
      {700, {2, 3}},     // ZP6
  };
  CallsignFixture f;
  for (const Case& c : cases) EXPECT_EQ(keys(suffix_lengths(f, c.row, 600)), c.suffix) << c.row;
}

// Every row of the table: rows 420-700 never get a single letter, prefixes
// of four characters never three, and every callsign has four or more.
TEST(CallsignOnRow, NoRowBreaksTheSuffixRules) {
  CallsignFixture f;
  for (int row = 1; row <= kPrefixRows; ++row) {
    const size_t prefix = prefix_entry(row).prefix.size();
    if (prefix_entry(row).prefix == "Q0XYZ") continue;
    for (const auto& [len, count] : suffix_lengths(f, row, 40)) {
      EXPECT_FALSE(row >= 420 && len == 1) << row;
      EXPECT_FALSE(prefix >= 4 && len == 3) << row;
    }
  }
}

TEST(CallsignOnRow, EachSuffixDrawIsEquallyLikely) {
  CallsignFixture f;
  // 1A0: lengths 1, 2, 3 a third each. K1: n = 1 and n = 2 both give two
  // letters, so two letters come twice as often as three.
  auto three = suffix_lengths(f, 1, 9000);
  for (size_t len : {1u, 2u, 3u}) EXPECT_NEAR(three[len], 3000, 200) << len;
  auto k1 = suffix_lengths(f, 93, 9000);
  EXPECT_NEAR(k1[2], 6000, 200);
  EXPECT_NEAR(k1[3], 3000, 200);
}

// The QSO stations draw n again once, not as often as needed: a second draw
// may again give what the rule turned away, one time in three.
TEST(CallsignOnRow, QsoStationsDrawTheSuffixAgainOnlyOnce) {
  struct Case {
    int row;
    size_t rare;  // the length the drill never gives
  };
  CallsignFixture f;
  for (const Case c : {Case{490, 1}, Case{234, 3}, Case{664, 1}, Case{664, 3}}) {
    std::map<size_t, int> seen;
    const size_t prefix = prefix_entry(c.row).prefix.size();
    for (uint32_t n = 0; n < 900; ++n) {
      f.s.rng.set_state(n * 7919u + 1);
      ++seen[callsign_on_row(f.s, c.row, CallsignStyle::qso_station).size() - prefix];
    }
    // From one in nine to about one in four, as the rules combine.
    EXPECT_GT(seen[c.rare], 900 / 9 / 2) << c.row << " length " << c.rare;
    EXPECT_LT(seen[c.rare], 900 / 3) << c.row << " length " << c.rare;
  }
}

TEST(CallsignOnRow, HomeRowsGiveTheHomeCallsignAlone) {
  CallsignFixture f;
  for (int row : {161, 233, 419, 630}) {
    const uint32_t before = f.s.rng.state();
    EXPECT_EQ(callsign_on_row(f.s, row), "Q0XYZ");
    EXPECT_EQ(f.s.rng.state(), before) << "no draws for the home callsign";
  }
}

// The QSO stations re-seed before each round of letters: K1 with one letter a
// round takes two rounds, each after seed_random().
TEST(CallsignOnRow, ReseedsBeforeEachRoundWhenAsked) {
  CallsignFixture f;
  f.p.clock.advance(testing::seconds(100));
  const float timer = f.p.console.timer();
  // Find a state whose suffix draw is 1, then replay the draws by hand.
  uint32_t state = 1;
  for (;; ++state) {
    RandomGenerator probe;
    probe.set_state(state);
    if (probe.uniform(1, 3) == 1) break;
  }
  RandomGenerator expect;
  expect.set_state(state);
  expect.uniform(1, 3);
  std::string want = "K1";
  for (int round = 0; round < 2; ++round) {
    expect.seed(timer);
    want += static_cast<char>(expect.uniform('A', 'Z'));
  }
  f.s.rng.set_state(state);
  EXPECT_EQ(callsign_on_row(f.s, 93, CallsignStyle::qso_station), want);
  EXPECT_EQ(f.s.rng.state(), expect.state());
}

TEST(PortableStem, ByRow) {
  const std::pair<int, std::string_view> cases[] = {
      {1, "1A"},    {93, "K1"},   {160, "ZF"}, {161, "Q0"}, {162, "3B6"},
      {163, "3B7"}, {232, "ZS8"}, {233, ""},   {0, ""},     {234, ""},
  };
  for (const auto& [row, stem] : cases) EXPECT_EQ(portable_stem(row), stem) << row;
}

TEST(MakeCallsign, HomeAndPortableCallsignsOverManyDraws) {
  CallsignFixture f;
  std::set<std::string> stems;
  for (int row = 1; row <= 232; ++row) stems.insert(portable_stem(row));
  const int draws = 42000;
  int home = 0, portable = 0;
  for (int i = 0; i < draws; ++i) {
    f.p.clock.advance(testing::ms(37));  // the clock moves as it does between callsigns
    std::string call = make_callsign(f.s);
    EXPECT_LE(call.size(), 10u) << call;
    if (call.find("Q0XYZ") != std::string::npos) {
      EXPECT_EQ(call, "Q0XYZ");
      ++home;
      continue;
    }
    size_t slash = call.find('/');
    if (slash == std::string::npos) continue;
    ++portable;
    EXPECT_TRUE(stems.count(call.substr(0, slash))) << call;
    EXPECT_GE(call.size() - slash - 1, 4u) << call;
  }
  EXPECT_NEAR(home, draws * 4 / 700, 40);
  // One in fifteen of the other callsigns, less the draws of row 233.
  EXPECT_NEAR(portable, draws * 696.0 / 700 / 15 * 232 / 233, 150);
}

}  // namespace
}  // namespace kv
