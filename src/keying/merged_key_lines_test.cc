/*
 * Overlaps the two sides on a recording port to check which merged states reach it, and in what
 * order.
 */
#include "keying/merged_key_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

struct RecordedLines : KeyLines {
  void set(LineState s, int64_t) override { seen.push_back(s); }
  std::vector<LineState> seen;
};

TEST(MergedKeyLines, EachLineIsClosedWhileEitherSideClosesIt) {
  RecordedLines port;
  MergedKeyLines merged(port);
  merged.set({true, true}, 0);
  merged.set_paddle({true, true}, 1);
  merged.set({false, false}, 2);
  merged.set_paddle({false, true}, 3);
  merged.set_paddle({false, false}, 4);
  // Five calls leave three records: those at 1 and 2 keep the merged state at {true, true}.
  EXPECT_EQ(port.seen, (std::vector<LineState>{{true, true}, {false, true}, {false, false}}));
}

}  // namespace
}  // namespace kv
