#include "paddle/fist_meter.h"

#include <gtest/gtest.h>

#include "paddle/morse_decoder.h"
#include "paddle/simulated_sending.h"

namespace kv {
namespace {

using testing::random_text;
using testing::send;
using testing::SendingStyle;
using testing::suite_dot_ns;

// The edges through a decoder into the meter, as the programs feed it.
FistMeter measure(const std::vector<KeyEdge>& edges, int wpm) {
  MorseDecoder decoder(wpm);
  FistMeter meter;
  for (const KeyEdge& e : edges) meter.edge(e, decoder.edge(e));
  meter.idle(decoder.idle(edges.back().at_ns + 60'000'000'000));
  return meter;
}

// A keyer's fist is the standard one: every length exact, no spread.
TEST(FistMeter, AKeyerSendsTheStandardFist) {
  SendingStyle style;
  style.wpm = 20;
  const FistFigures f = measure(send(random_text(500, 5), style).edges, 20).figures();
  EXPECT_EQ(f.characters, 500);
  EXPECT_NEAR(f.wpm, 20, 1.2);  // the steps make a keyer's 20 a little faster
  EXPECT_NEAR(f.dot_ms.mean, suite_dot_ns(20) / 1e6, 0.01);
  EXPECT_NEAR(f.dash_dot, 3, 0.001);
  EXPECT_NEAR(f.element_gap_dots.mean, 1, 0.001);
  EXPECT_NEAR(f.char_gap_dots.mean, 3, 0.001);
  EXPECT_NEAR(f.word_gap_dots.mean, 7, 0.001);
  for (const Spread& s :
       {f.dot_ms, f.dash_ms, f.element_gap_dots, f.char_gap_dots, f.word_gap_dots}) {
    EXPECT_GT(s.count, 50);
    EXPECT_NEAR(s.cv, 0, 1e-3);
  }
}

// A heavy weight lengthens every mark and shortens every gap by the same
// time: a shorter dash for its dot, shorter gaps in dots; the speed stays.
TEST(FistMeter, AHeavyWeightShowsInTheRatioAndTheGaps) {
  SendingStyle style;
  style.wpm = 20;
  style.weight = 70;
  const FistFigures f = measure(send(random_text(500, 5), style).edges, 20).figures();
  EXPECT_NEAR(f.dash_dot, 3.4 / 1.4, 0.01);
  EXPECT_NEAR(f.element_gap_dots.mean, 0.6 / 1.4, 0.01);
  EXPECT_NEAR(f.char_gap_dots.mean, 2.6 / 1.4, 0.01);
  EXPECT_NEAR(f.wpm, 20, 1.2);
}

// A hand whose every length strays by 15 %: the spreads say so.
TEST(FistMeter, AHandsSpreadIsMeasured) {
  SendingStyle style;
  style.wpm = 25;
  style.spread = 0.15;
  const FistFigures f = measure(send(random_text(2000, 9), style).edges, 25).figures();
  EXPECT_NEAR(f.wpm, 25, 1.5);
  for (const Spread& s :
       {f.dot_ms, f.dash_ms, f.element_gap_dots, f.char_gap_dots, f.word_gap_dots})
    EXPECT_NEAR(s.cv, 0.15, 0.025);
}

// Answers at one speed and then at another, each exact: the fist has no
// spread, its gaps are the standard ones, the speed sent lies between.
TEST(FistMeter, ASpeedChangedBetweenAnswersIsNoSpread) {
  MorseDecoder decoder(20);
  FistMeter meter;
  int64_t start_ns = 0;
  for (const int wpm : {20, 24, 20, 24}) {
    SendingStyle style;
    style.wpm = wpm;
    const auto edges = send("PARIS PARIS", style, start_ns).edges;
    for (const KeyEdge& e : edges) meter.edge(e, decoder.edge(e));
    start_ns = edges.back().at_ns + 10'000'000'000;
    meter.idle(decoder.idle(start_ns));
    meter.pause();
  }
  const FistFigures f = meter.figures();
  EXPECT_NEAR(f.dash_dot, 3, 0.01);
  EXPECT_NEAR(f.element_gap_dots.mean, 1, 0.01);
  EXPECT_NEAR(f.char_gap_dots.mean, 3, 0.01);
  EXPECT_NEAR(f.word_gap_dots.mean, 7, 0.01);
  for (const Spread& s :
       {f.dot_ms, f.dash_ms, f.element_gap_dots, f.char_gap_dots, f.word_gap_dots})
    EXPECT_LT(s.cv, 0.01);
  EXPECT_GT(f.wpm, 21);
  EXPECT_LT(f.wpm, 25);
  EXPECT_TRUE(meter.worst(3).empty() || meter.worst(3)[0].spread < 0.01);
}

// Keys "pattern" with each element's length in dots (marks and gaps
// alternating), then a character gap; returns the time after it.
int64_t key(std::vector<KeyEdge>& edges, int64_t t, const std::vector<double>& dots,
            double dot_ns) {
  for (size_t i = 0; i < dots.size(); ++i) {
    if (i % 2 == 0) edges.push_back({true, t});
    t += static_cast<int64_t>(dots[i] * dot_ns);
    if (i % 2 == 0) edges.push_back({false, t});
  }
  return t + static_cast<int64_t>(3 * dot_ns);
}

// The character sent worst comes first, with how far its elements strayed;
// those sent exactly stray only as far as the worst one moves the means.
TEST(FistMeter, NamesTheCharactersSentWorst) {
  const double dot = suite_dot_ns(20);
  std::vector<KeyEdge> edges;
  int64_t t = 0;
  for (int i = 0; i < 10; ++i) {
    t = key(edges, t, {1, 1, 3}, dot);                    // A, exact
    t = key(edges, t, {3, 1, 1}, dot);                    // N, exact
    t = key(edges, t, {3, 1, 3, 1, 3}, dot);              // O, exact
    t = key(edges, t, {1, 1, 1, 1, 1}, dot);              // S, exact
    t = key(edges, t, {3.9, 1, 3.9, 1, 0.7, 1, 3}, dot);  // Q, its dashes long, its dot short
  }
  const std::vector<CharacterFist> worst = measure(edges, 20).worst(5);
  ASSERT_EQ(worst.size(), 5u);
  EXPECT_EQ(worst[0].character, "Q");
  EXPECT_EQ(worst[0].count, 10);
  EXPECT_GT(worst[0].spread, 0.1);
  EXPECT_GT(worst[0].spread, 2 * worst[1].spread);
}

// Between answers the sending stops: the pause is no word gap, and an
// element left unread is dropped; an unknown pattern counts as a character
// but teaches nothing of dots and dashes.
TEST(FistMeter, APauseIsNoGapAndUnknownPatternsAreNotMeasured) {
  const auto dot = suite_dot_ns(20);
  MorseDecoder decoder(20);
  FistMeter meter;
  int64_t t = 0;
  auto answer = [&](const std::vector<double>& lengths) {
    std::vector<KeyEdge> edges;
    t = key(edges, t, lengths, dot);
    for (const KeyEdge& e : edges) meter.edge(e, decoder.edge(e));
    t += static_cast<int64_t>(20 * dot);
    meter.idle(decoder.idle(t));
    meter.pause();
    decoder.reset();
  };
  answer({1, 1, 3});                    // A
  answer({1, 1, 1, 1, 3, 1, 3, 1, 1});  // ..--. is no character
  answer({3});                          // T
  const FistFigures f = meter.figures();
  EXPECT_EQ(f.characters, 3);
  EXPECT_EQ(f.word_gap_dots.count, 0);
  EXPECT_EQ(f.char_gap_dots.count, 0);
  EXPECT_EQ(f.dot_ms.count, 1);
  EXPECT_EQ(f.dash_ms.count, 2);
  EXPECT_EQ(f.element_gap_dots.count, 1);
}

TEST(FistMeter, NothingSentMeasuresNothing) {
  const FistMeter meter;
  const FistFigures f = meter.figures();
  EXPECT_EQ(f.characters, 0);
  EXPECT_EQ(f.wpm, 0);
  EXPECT_EQ(f.dash_dot, 0);
  EXPECT_TRUE(meter.worst(3).empty());
}

}  // namespace
}  // namespace kv
