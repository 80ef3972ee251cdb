/*
 * Checks the wrapping and quoting of notices on exact rows and texts, mostly at the limits where a
 * row or a quote is cut.
 */
#include "platform/notice_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Rows = std::vector<std::string>;

TEST(WrapNotice, KeepsEveryWordOfALongSentence) {
  const std::string text =
      "No se pudo escribir la grabacion /tmp/x/dev/full: No space left on device. El programa "
      "sigue sin grabar.";
  const Rows rows = wrap_notice(text, 40);
  // The first row ends at 32 bytes, since the next word, 16 bytes long, would bring it to 49.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "No se pudo escribir la grabacion");
  EXPECT_EQ(rows[1], "/tmp/x/dev/full: No space left on");
  EXPECT_EQ(rows[2], "device. El programa sigue sin grabar.");
  std::string joined;
  for (const auto& r : rows) {
    EXPECT_LE(r.size(), 40u);
    // One blank between rows restores the text only because its words stand one blank apart and
    // none is longer than a row.
    joined += (joined.empty() ? "" : " ") + r;
  }
  EXPECT_EQ(joined, text);
}

TEST(WrapNotice, Cases) {
  struct Case {
    std::string text;
    int width;
    Rows rows;
  };
  const Case cases[] = {
      {"", 80, {}},
      {"   ", 80, {}},
      {"corto", 80, {"corto"}},
      {"exactly ten", 11, {"exactly ten"}},   // fills the row: one row
      {"abc def", 3, {"abc", "def"}},         // the blank at the break is dropped
      {"abcdefgh", 3, {"abc", "def", "gh"}},  // a word longer than a row is cut
      {"a  b", 1, {"a", "b"}},
      {"x", 0, {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_notice(c.text, c.width), c.rows) << c.text;
}

TEST(NoticeQuote, KeepsAShortValueAndCutsALongOne) {
  EXPECT_EQ(notice_quote("serial:/dev/ttyUSB0"), "serial:/dev/ttyUSB0");
  // Only the escape byte turns into "?"; the rest of the sequence is printable and stays.
  EXPECT_EQ(notice_quote("a\nb\x1b[2J"), "a?b?[2J");
  const std::string huge(100'000, 'x');
  EXPECT_EQ(notice_quote(huge), std::string(kNoticeQuoteMax, 'x') + "...");
  // Never half a UTF-8 character: "ñ" is two bytes.
  std::string accented(kNoticeQuoteMax - 1, 'a');
  // Byte 60 is the second half of the first "ñ", so the cut moves back to 59.
  accented += "ñññ";
  EXPECT_EQ(notice_quote(accented), std::string(kNoticeQuoteMax - 1, 'a') + "...");
}

}  // namespace
}  // namespace kv
