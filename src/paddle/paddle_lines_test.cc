/*
 * Feeds hand-made keyer edges to PaddleLines and compares the line changes that come out, with PTT
 * off, with PTT leading a run, and on release. No clock is involved: every time is given by the
 * test.
 */
#include "paddle/paddle_lines.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

constexpr int64_t kMs = 1'000'000;

std::vector<LineChange> run(PaddleLines& lines, const std::vector<KeyEdge>& edges) {
  std::vector<LineChange> out;
  for (const KeyEdge& e : edges) lines.edge(e, out);
  // One short of kNever: an unset drop time equals kNever, would count as due, and the loop in
  // advance() would not end.
  lines.advance(PaddleLines::kNever - 1, out);
  return out;
}

TEST(PaddleLines, WithoutPttTheKeyLineFollowsTheKeyerAtOnce) {
  PaddleLines lines({false, 20 * kMs, 350 * kMs});
  std::vector<LineChange> out;
  lines.edge({true, 5 * kMs}, out);
  EXPECT_EQ(out, (std::vector<LineChange>{{{true, false}, 5 * kMs}}));
  EXPECT_EQ(lines.next_ns(), PaddleLines::kNever);
}

TEST(PaddleLines, PttLeadsTheRunWhichKeepsItsTiming) {
  PaddleLines lines({true, 20 * kMs, 350 * kMs});
  const auto out =
      run(lines, {{true, 100 * kMs}, {false, 160 * kMs}, {true, 220 * kMs}, {false, 400 * kMs}});
  // The last key-up at 400 ms, plus 20 ms lead and 350 ms tail, puts the PTT drop at 770 ms.
  EXPECT_EQ(out, (std::vector<LineChange>{{{false, true}, 100 * kMs},
                                          {{true, true}, 120 * kMs},
                                          {{false, true}, 180 * kMs},
                                          {{true, true}, 240 * kMs},
                                          {{false, true}, 420 * kMs},
                                          {{false, false}, 770 * kMs}}));
}

TEST(PaddleLines, AnElementWithinTheTailKeepsPttUpWithoutANewLead) {
  PaddleLines lines({true, 20 * kMs, 350 * kMs});
  const auto out =
      run(lines, {{true, 0}, {false, 60 * kMs}, {true, 300 * kMs}, {false, 360 * kMs}});
  ASSERT_EQ(out.size(), 6u);
  // PTT would have dropped at 60 + 20 + 350 = 430 ms, so the press at 300 ms keeps the old shift
  // and lands at 320 ms.
  EXPECT_EQ(out[3], (LineChange{{true, true}, 320 * kMs}));
  EXPECT_EQ(out[5], (LineChange{{false, false}, 730 * kMs}));
}

TEST(PaddleLines, ReleaseDropsBothLinesAtOnce) {
  PaddleLines lines({true, 20 * kMs, 350 * kMs});
  std::vector<LineChange> out;
  lines.edge({true, 0}, out);
  lines.advance(30 * kMs, out);
  lines.edge({false, 40 * kMs}, out);
  out.clear();
  lines.release(45 * kMs, out);
  EXPECT_EQ(out, (std::vector<LineChange>{{{false, false}, 45 * kMs}}));
  EXPECT_EQ(lines.next_ns(), PaddleLines::kNever);
}

}  // namespace
}  // namespace kv
