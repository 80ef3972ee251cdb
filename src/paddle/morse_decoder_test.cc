#include "paddle/morse_decoder.h"

#include <gtest/gtest.h>

#include "paddle/simulated_sending.h"
#include "platform/cp437.h"

namespace kv {
namespace {

using testing::char_errors;
using testing::decode;
using testing::random_text;
using testing::send;
using testing::SendingStyle;
using testing::suite_dot_ns;

double error_rate(const std::string& sent, const std::string& got) {
  return static_cast<double>(char_errors(sent, got)) / static_cast<double>(sent.size());
}

// What a keyer sends is exact to the step: it reads back exactly, at every
// speed and weight, from the first character on.
struct KeyerCase {
  int wpm, weight;
};
class KeyerOutput : public ::testing::TestWithParam<KeyerCase> {};

TEST_P(KeyerOutput, DecodesExactly) {
  const auto [wpm, weight] = GetParam();
  const std::string text = random_text(2000, static_cast<uint32_t>(wpm * 100 + weight));
  SendingStyle style;
  style.wpm = wpm;
  style.weight = weight;
  MorseDecoder decoder(wpm);
  EXPECT_EQ(decode(decoder, send(text, style).edges), text);
  EXPECT_NEAR(decoder.wpm(), wpm, 0.05 * wpm);
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndWeights, KeyerOutput,
                         ::testing::Values(KeyerCase{5, 50}, KeyerCase{15, 50}, KeyerCase{25, 50},
                                           KeyerCase{40, 50}, KeyerCase{60, 50}, KeyerCase{20, 30},
                                           KeyerCase{20, 70}, KeyerCase{35, 65}));

// A hand on a straight key: every element and gap off by 10-20 %, the speed
// swinging by a quarter either way over a few hundred characters. At 20 % a
// long dot and a short dash are the same length: some characters are lost
// however they are read.
struct HandCase {
  int wpm;
  double spread, drift, most_errors;
};
class StraightKey : public ::testing::TestWithParam<HandCase> {};

TEST_P(StraightKey, ReadsWithFewErrors) {
  const auto [wpm, spread, drift, most_errors] = GetParam();
  const std::string text = random_text(3000, static_cast<uint32_t>(wpm));
  SendingStyle style;
  style.wpm = wpm;
  style.spread = spread;
  style.drift = drift;
  style.seed = static_cast<uint32_t>(wpm * 3);
  MorseDecoder decoder(wpm);
  EXPECT_LE(error_rate(text, decode(decoder, send(text, style).edges)), most_errors);
}

INSTANTIATE_TEST_SUITE_P(Fists, StraightKey,
                         ::testing::Values(HandCase{15, 0.10, 0, 0.002},
                                           HandCase{25, 0.15, 0, 0.01}, HandCase{35, 0.15, 0, 0.01},
                                           HandCase{15, 0.15, 0.25, 0.01},
                                           HandCase{25, 0.15, 0.25, 0.01},
                                           HandCase{35, 0.15, 0.25, 0.01},
                                           HandCase{20, 0.20, 0.25, 0.10}));

// A student much slower or faster than the speed expected: after the first
// few characters the decoder has the student's own speed.
TEST(MorseDecoderSpeed, FindsASpeedFarFromTheOneExpected) {
  for (const int sent_wpm : {8, 40}) {
    const std::string text = random_text(600, 7);
    SendingStyle style;
    style.wpm = sent_wpm;
    style.spread = 0.1;
    const auto edges = send(text, style).edges;
    MorseDecoder decoder(20);
    const std::string got = decode(decoder, edges);
    ASSERT_GT(got.size(), 100u) << sent_wpm;
    // The start may be misread; the rest must not be.
    EXPECT_LE(error_rate(text.substr(text.size() - 400), got.substr(got.size() - 400)), 0.01)
        << sent_wpm;
    EXPECT_NEAR(decoder.wpm(), sent_wpm, 0.1 * sent_wpm);
  }
}

// A few wild elements (a contact bounce read as a dot, a key held far too
// long) cost their own character and do not throw the speed off.
TEST(MorseDecoderSpeed, AFewWildElementsDoNotThrowTheSpeedOff) {
  const std::string text = random_text(2000, 11);
  SendingStyle style;
  style.wpm = 25;
  style.spread = 0.1;
  style.wild_every = 60;  // about one character in twenty-five
  MorseDecoder decoder(25);
  EXPECT_LE(error_rate(text, decode(decoder, send(text, style).edges)), 0.06);
  EXPECT_NEAR(decoder.wpm(), 25, 1.5);
}

// Keys `pattern` at `wpm` from at_ns on, exact; returns the time the last
// element ends.
int64_t key_pattern(MorseDecoder& d, const std::string& pattern, int64_t at_ns, std::string& out,
                    int wpm = 20) {
  const auto dot = static_cast<int64_t>(suite_dot_ns(wpm));
  for (size_t i = 0; i < pattern.size(); ++i) {
    out += d.edge({true, at_ns});
    at_ns += pattern[i] == '-' ? 3 * dot : dot;
    out += d.edge({false, at_ns});
    if (i + 1 < pattern.size()) at_ns += dot;
  }
  return at_ns;
}

TEST(MorseDecoderText, APatternThatIsNoCharacterShowsTheUnknownMark) {
  const std::string unknown(1, MorseDecoder::kUnknownMark);
  const auto dot = static_cast<int64_t>(suite_dot_ns(20));
  for (const std::string pattern : {"..--", "........", "...............", "-.-.--.-", "---.-"}) {
    MorseDecoder d(20);
    std::string out;
    int64_t t = key_pattern(d, pattern, 0, out);
    t = key_pattern(d, ".-", t + 7 * dot, out);  // then A reads as ever
    out += d.idle(t + 3 * dot);
    EXPECT_EQ(out, unknown + " A") << pattern;
  }
}

TEST(MorseDecoderText, TheProsignsAndAccentedLettersReadAsTheirKeys) {
  const auto dot = static_cast<int64_t>(suite_dot_ns(20));
  MorseDecoder d(20);
  std::string out;
  int64_t t = 0;
  for (const std::string pattern : {".-.-.", "...-.-", ".-.-", "--.--", "---..."})
    t = key_pattern(d, pattern, t, out) + 3 * dot;
  out += d.idle(t);
  EXPECT_EQ(out, "#@" + std::string("áÑ"_cp437) + ":");
}

// The silence ends the character once a character gap has passed, and the
// word once a word gap has; each only once, and the next edge adds nothing.
TEST(MorseDecoderText, SilenceEndsTheCharacterThenTheWordOnce) {
  const auto dot = static_cast<int64_t>(suite_dot_ns(20));
  MorseDecoder d(20);
  std::string out;
  const int64_t end = key_pattern(d, "..", 0, out);
  EXPECT_EQ(d.pending(), "..");
  EXPECT_EQ(d.idle(end + dot), "");
  EXPECT_EQ(d.idle(end + 2 * dot), "I");
  EXPECT_EQ(d.idle(end + 3 * dot), "");
  EXPECT_EQ(d.idle(end + 5 * dot), " ");
  EXPECT_EQ(d.idle(end + 60 * dot), "");
  EXPECT_EQ(d.edge({true, end + 61 * dot}), "");
  EXPECT_EQ(d.edge({false, end + 62 * dot}), "");
  EXPECT_EQ(d.idle(end + 65 * dot), "E");
  EXPECT_EQ(out, "");
}

// Edges that should not come (twice down, a time that goes back, an up
// before any down) neither crash nor stall the reading.
TEST(MorseDecoderText, EdgesOutOfOrderDoNotStallIt) {
  const auto dot = static_cast<int64_t>(suite_dot_ns(20));
  MorseDecoder d(20);
  std::string out = d.edge({false, 0});
  out += d.edge({true, 10 * dot});
  out += d.edge({true, 11 * dot});
  out += d.edge({false, 5 * dot});  // back in time: a dot of nothing
  out += d.idle(20 * dot);
  int64_t t = key_pattern(d, "-", 30 * dot, out);
  out += d.idle(t + 10 * dot);
  EXPECT_EQ(out, "E T ");
}

// reset() forgets the character being sent but keeps the speed learnt.
TEST(MorseDecoderText, ResetForgetsTheCharacterNotTheSpeed) {
  const std::string text = random_text(200, 3);
  SendingStyle style;
  style.wpm = 30;
  MorseDecoder d(15);
  decode(d, send(text, style).edges);
  std::string out;
  key_pattern(d, "..", 0, out, 30);
  d.reset();
  EXPECT_EQ(d.pending(), "");
  EXPECT_NEAR(d.wpm(), 30, 2);  // the steps make a keyer's 30 a little faster
  const auto dot = static_cast<int64_t>(suite_dot_ns(30));
  const int64_t t = key_pattern(d, "-", 100 * dot, out, 30);
  EXPECT_EQ(out + d.idle(t + 3 * dot), "T");
}

}  // namespace
}  // namespace kv
