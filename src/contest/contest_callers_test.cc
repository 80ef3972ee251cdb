/*
 * Drives the contest callers through simulated runs and checks what they send and in what state
 * they end. A test tells the callers what the student sent and when it ended, then moves the clock
 * on with Band::until and looks through the sendings of that stretch. The stretches have to follow
 * one another in rising time, because each goes on from where the last one stopped. Where an
 * outcome is left to the draw, many seeds are run and both outcomes must turn up, so that no seed
 * is tied to one of them. Matching of calls and the timing of the tones are checked without a
 * band.
 */
#include "contest/contest_callers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/practice_settings.h"
#include "morse/morse_table.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

// Low and high tone in Hz, then low and high speed in WPM. The tests repeat these bounds as plain
// numbers, so they change together.
const CallerRanges kRanges{500, 900, 15, 30};

// The callers of one run of ten minutes on a fake console.
struct Band {
  explicit Band(uint64_t seed, double run_s = 600)
      : callers(f.console, practice_table(), kRanges, "EA4ZZ", run_s, seed) {}
  // Everything they send up to `until_s`, with the band's clock moving on.
  std::vector<CallerSending> until(double until_s) {
    std::vector<CallerSending> out;
    // Steps of 0.05 s: tick first queues what falls due, then due takes out what begins before the
    // next step. Without the tick first, a call queued at this step would be collected a step
    // late. A sending may begin slightly after `until_s`.
    for (double t = now; t <= until_s; t += 0.05) {
      callers.tick(t);
      for (CallerSending& s : callers.due(t + 0.05)) out.push_back(std::move(s));
    }
    now = until_s;
    return out;
  }
  // Takes the id as the position in the list; at() throws if the two ever part.
  const Caller& caller(int id) const { return callers.callers().at(static_cast<size_t>(id)); }

  // Must stay above `callers`: members are built in this order, and the callers are given its
  // console.
  testing::FakePlatform f;
  ContestCallers callers;
  double now = 0;
};

// The first of `sendings` by caller `id`, or null.
const CallerSending* first_of(const std::vector<CallerSending>& sendings, int id) {
  for (const CallerSending& s : sendings)
    if (s.caller == id) return &s;
  return nullptr;
}

TEST(MatchCall, ExactPartlyRightOrWrong) {
  // A '?' stands for missing letters, but the letters given must fit: "EA4?" suits EA4XYZ and not
  // EA3XYZ. Without a '?', K1AC is one letter from K1AB and still partial, while K2AC is two away
  // and matches nothing.
  const struct {
    const char* typed;
    const char* call;
    CallMatch match;
  } cases[] = {
      {"EA4XYZ", "EA4XYZ", CallMatch::exact},  {"EA4XYS", "EA4XYZ", CallMatch::partial},
      {"EA4XY", "EA4XYZ", CallMatch::partial}, {"EA4?", "EA4XYZ", CallMatch::partial},
      {"?XYZ", "EA4XYZ", CallMatch::partial},  {"XYZ", "EA4XYZ", CallMatch::partial},
      {"K1AB", "EA4XYZ", CallMatch::none},     {"EA4?", "EA3XYZ", CallMatch::none},
      {"?", "EA4XYZ", CallMatch::none},        {"", "EA4XYZ", CallMatch::none},
      {"K1AC", "K1AB", CallMatch::partial},    {"K2AC", "K1AB", CallMatch::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match_call(c.typed, c.call), c.match) << c.typed << " for " << c.call;
}

TEST(ContestCallers, AfterACqCallersCallEachAtItsOwnMomentWithItsOwnVoice) {
  Band b(3);
  b.callers.heard({Sent::cq, ""}, 2.0);
  // Stops 1.5 s after the CQ, so that only first calls are seen; the count of one for each caller
  // below relies on it.
  const std::vector<CallerSending> calls = b.until(3.5);
  ASSERT_FALSE(calls.empty());  // at the start of a run somebody always calls
  std::map<int, int> by_caller;
  for (const CallerSending& s : calls) {
    const Caller& c = b.caller(s.caller);
    ++by_caller[s.caller];
    EXPECT_GT(s.at_s, 2.0);  // after the CQ
    EXPECT_NE(s.text.find(c.call), std::string::npos) << s.text;
    EXPECT_EQ(s.hz, c.hz);
    EXPECT_GE(c.hz, 500);
    EXPECT_LE(c.hz, 900);
    EXPECT_GE(c.wpm, 15);
    EXPECT_LE(c.wpm, 30);
    EXPECT_FALSE(s.requests.empty());
  }
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_NE(calls[i].at_s, calls[0].at_s);
  for (const auto& [id, n] : by_caller) EXPECT_EQ(n, 1);
}

TEST(ContestCallers, ACallSentRightIsAnsweredWithTheExchange) {
  Band b(3);
  b.callers.heard({Sent::cq, ""}, 2.0);
  b.until(12);
  const Caller c = b.caller(0);  // a copy: more callers may come
  b.callers.heard({Sent::exchange, c.call}, 14.0);
  const std::vector<CallerSending> after = b.until(30);
  const CallerSending* answer = first_of(after, c.id);
  ASSERT_NE(answer, nullptr);
  EXPECT_NE(answer->text.find("5NN "), std::string::npos) << answer->text;
  EXPECT_NE(answer->text.find(std::to_string(c.serial)), std::string::npos) << answer->text;
  ASSERT_NE(b.callers.working(), nullptr);
  EXPECT_EQ(b.callers.working()->id, c.id);
  // AGN: the number again.
  b.callers.heard({Sent::again, ""}, 32.0);
  const std::vector<CallerSending> later = b.until(50);
  const CallerSending* again = first_of(later, c.id);
  ASSERT_NE(again, nullptr);
  // The space after the number demands that something follows it: with serial 7, "7 7" passes and
  // a reply ending in a single 7 does not.
  EXPECT_NE(again->text.find(std::to_string(c.serial) + " "), std::string::npos) << again->text;
  // The TU logs it: it is done and no longer calls.
  b.callers.heard({Sent::closing, ""}, 52.0);
  // Checked before the clock moves: the TU itself marks the station worked.
  EXPECT_TRUE(b.caller(c.id).worked);
  const std::vector<CallerSending> rest = b.until(120);
  EXPECT_EQ(first_of(rest, c.id), nullptr);
}

TEST(ContestCallers, WorkedBeforeSendsTheStationAwayAndTheOthersCallAgain) {
  Band b(3);
  b.callers.heard({Sent::cq, ""}, 2.0);
  b.until(12);
  const Caller c = b.caller(0);
  b.callers.heard({Sent::exchange, c.call}, 14.0);
  b.until(30);
  ASSERT_NE(b.callers.working(), nullptr);
  b.callers.heard({Sent::worked_before, c.call}, 32.0);
  EXPECT_EQ(b.callers.working(), nullptr);
  EXPECT_EQ(b.caller(c.id).state, Caller::State::gone);
  EXPECT_FALSE(b.caller(c.id).worked);
  const std::vector<CallerSending> after = b.until(60);
  EXPECT_EQ(first_of(after, c.id), nullptr);
}

TEST(ContestCallers, UnansweredEachCallsAgainUntilItsPatienceEndsThenLeaves) {
  Band b(5);
  b.callers.heard({Sent::cq, ""}, 1.0);
  std::map<int, int> patience;
  // Read before time moves on, since patience stands for the calls still to be made. A caller that
  // joined and called later would have 0 here and fail the comparison below.
  for (const Caller& c : b.callers.callers()) patience[c.id] = c.patience;
  std::map<int, int> calls;
  for (const CallerSending& s : b.until(120)) ++calls[s.caller];
  ASSERT_FALSE(calls.empty());
  for (const Caller& c : b.callers.callers()) {
    EXPECT_EQ(calls[c.id], patience[c.id]) << c.call;  // its first call and the ones it repeats
    EXPECT_EQ(c.state, Caller::State::gone) << c.call;
  }
}

// Over many runs of the band, each of two ways the stations may take turns
// up (and with first_more_often, the first more often than the second).
struct TwoWays {
  const char* ways;
  uint64_t runs;
  bool first_more_often;
  // After a CQ at 2 s: counts the times each way is taken in this run.
  void (*run)(Band& b, int& first, int& second);
};

TEST(ContestCallers, BothWaysTurnUpOverManyRuns) {
  const TwoWays cases[] = {
      {"a partly right call corrected, or taken as it was", 40, true,
       [](Band& b, int& corrected, int& unnoticed) {
         b.until(12);
         const Caller c = b.caller(0);  // a copy: more callers may come
         // Asked with a '?': the caller sends its call once.
         b.callers.heard({Sent::his_call, c.call.substr(0, 3) + "?"}, 14.0);
         const std::vector<CallerSending> replies = b.until(30);
         const CallerSending* asked = first_of(replies, c.id);
         // A failed ASSERT leaves only this lambda: the seed counts for neither way and the loop
         // goes on to the next.
         ASSERT_NE(asked, nullptr);
         EXPECT_EQ(asked->text, c.call);
         if (b.caller(c.id).state == Caller::State::gone) return;  // out of patience
         // The exchange to a call with one letter wrong.
         std::string wrong = c.call;
         // Changes the last letter whatever it is: EA4XYZ becomes EA4XYY, and a call ending in B
         // would end in Z.
         wrong.back() = wrong.back() == 'Z' ? 'Y' : 'Z';
         b.callers.heard({Sent::exchange, wrong}, 32.0);
         const std::vector<CallerSending> after = b.until(50);
         const CallerSending* answer = first_of(after, c.id);
         ASSERT_NE(answer, nullptr);
         if (answer->text == c.call + " " + c.call) {
           ++corrected;
           // A caller that corrects its call has not yet given its exchange, so no QSO is under
           // way.
           EXPECT_EQ(b.callers.working(), nullptr);
         } else {
           // A few do not notice: the QSO goes on with a call copied wrong.
           EXPECT_NE(answer->text.find("5NN "), std::string::npos) << answer->text;
           ASSERT_NE(b.callers.working(), nullptr);
           EXPECT_EQ(b.callers.working()->id, c.id);
           ++unnoticed;
         }
       }},
      {"a wrong call answered by nobody, or by another caller", 40, false,
       [](Band& b, int& silent, int& other) {
         b.until(4);
         b.callers.heard({Sent::exchange, "ZZ9ZZZ"}, 5.0);
         // Looks just over a second past the end of the exchange. A caller that starts later is
         // not seen, and the run counts as silent.
         const std::vector<CallerSending> next = b.until(6.2);
         EXPECT_EQ(b.callers.working(), nullptr);
         if (next.empty()) {
           ++silent;
         } else {
           ++other;
           EXPECT_NE(next[0].text.find(b.caller(next[0].caller).call), std::string::npos);
           EXPECT_EQ(next[0].text.find("5NN"), std::string::npos);
         }
       }},
      {"tail-enders calling over the answer, and over the end of the TU", 80, false,
       [](Band& b, int& over_answer, int& over_tu) {
         b.until(12);
         const Caller worked = b.caller(0);
         b.callers.heard({Sent::exchange, worked.call}, 14.0);
         // Copied after the exchange is heard but before time moves, so the states are those in
         // which the others meet it.
         const std::vector<Caller> calling = b.callers.callers();
         const std::vector<CallerSending> over = b.until(30);
         for (const Caller& c : calling) {
           if (c.id == worked.id || c.state != Caller::State::calling) continue;
           // The line is drawn at 19 s: a tail-ender must call before it, another station after it
           // or not at all.
           const CallerSending* s = first_of(over, c.id);
           if (c.tail_ender) {
             ASSERT_NE(s, nullptr) << c.call;
             EXPECT_LT(s->at_s, 14.0 + 5) << c.call;  // no waiting for the TU
             ++over_answer;
           } else if (s != nullptr) {
             EXPECT_GT(s->at_s, 14.0 + 5) << c.call;  // the others wait a while
           }
         }
         // Only a tail-ender begins before the TU has ended.
         b.callers.heard({Sent::closing, ""}, 32.0);
         // The clock stands at 30 while the TU ends at 32, so calls laid over its last two seconds
         // are still to be collected.
         for (const CallerSending& s : b.until(40)) {
           if (s.at_s >= 32.0) continue;
           EXPECT_TRUE(b.caller(s.caller).tail_ender) << b.caller(s.caller).call;
           ++over_tu;
         }
       }},
  };
  for (const TwoWays& c : cases) {
    SCOPED_TRACE(c.ways);
    int first = 0, second = 0;
    for (uint64_t seed = 1; seed <= c.runs; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      Band b(seed);
      b.callers.heard({Sent::cq, ""}, 2.0);
      c.run(b, first, second);
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    if (c.first_more_often) {
      EXPECT_GT(first, second);
    }
  }
}

TEST(ContestCallers, MoreCallAtTheStartThanLateInTheRun) {
  int early = 0, late = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Both bands share the seed and differ only in when the CQ ends, 10 s or 550 s into 600.
    // Callers are counted straight after it, with no time passing.
    Band a(seed, 600);
    a.callers.heard({Sent::cq, ""}, 10.0);
    early += static_cast<int>(a.callers.callers().size());
    Band b(seed, 600);
    b.callers.heard({Sent::cq, ""}, 550.0);
    late += static_cast<int>(b.callers.callers().size());
  }
  // Over 60 seeds a margin of 30 means more than half a caller extra in each run on average.
  EXPECT_GT(early, late + 30);
}

TEST(CallerRequests, AHandFistIsUnevenASteadyOneExact) {
  BandRandom rng(1);
  const auto steady = caller_requests(practice_table(), "EA4XYZ", 600, 20, Fist::steady, rng);
  const auto hand = caller_requests(practice_table(), "EA4XYZ", 600, 20, Fist::hand, rng);
  ASSERT_EQ(steady.size(), hand.size());
  const float dot = kSpeedConstant / 20;
  int uneven = 0;
  for (size_t i = 0; i < steady.size(); ++i) {
    // Length in dots: a steady dash gives 3, so each length has to come out whole. The hand fist
    // must differ by over 5 % in more than half of the tones.
    const float units = steady[i].ticks / dot;
    EXPECT_NEAR(units, std::round(units), 1e-4);
    if (std::abs(hand[i].ticks - steady[i].ticks) > 0.05f * steady[i].ticks) ++uneven;
  }
  EXPECT_GT(uneven, static_cast<int>(steady.size()) / 2);
}

}  // namespace
}  // namespace kv
