/*
 * Checks how keyed text is sorted into messages and when a message counts as finished. The times
 * are plain numbers handed to KeyedSending, so the tests run without a clock.
 */
#include "contest/keyed_sending.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(KeyedText, IsTheMessageItsFKeyWouldHaveSent) {
  const struct {
    const char* text;
    Sent kind;
    const char* call;
  } cases[] = {
      {"CQ TEST EA4ZZ", Sent::cq, ""},
      {"cq ea4zz test", Sent::cq, ""},
      {"EA4XYZ 5NN 001", Sent::exchange, "EA4XYZ"},
      {"EA4XYZ 599 TT1", Sent::exchange, "EA4XYZ"},  // cut numbers
      {"R 5NN 12", Sent::exchange, ""},
      {"TU EA4ZZ", Sent::closing, ""},
      {"EA4?", Sent::his_call, "EA4?"},
      {"DE EA4XYZ", Sent::his_call, "EA4XYZ"},
      {"EA4ZZ", Sent::my_call, ""},
      {"?", Sent::query, ""},
      {"AGN", Sent::again, ""},
      {"EA4XYZ B4", Sent::worked_before, "EA4XYZ"},
  };
  for (const auto& c : cases) {
    // EA4ZZ is the student's own call in each case, so it is skipped in the search for the other
    // station: alone it gives my_call, while EA4XYZ gives his_call.
    const StudentMessage m = message_of_keyed_text(c.text, "EA4ZZ");
    EXPECT_EQ(m.kind, c.kind) << c.text;
    EXPECT_EQ(m.call, c.call) << c.text;
  }
}

TEST(KeyedSending, AMessageEndsWhenTheKeyHasBeenQuietAWhile) {
  KeyedSending k("EA4ZZ");
  EXPECT_FALSE(k.finished(0.0));
  k.take("EA4", 1.0);
  k.take("XYZ ", 1.5);
  k.take("", 2.0);  // nothing new: the last character stays at 1.5 s
  EXPECT_TRUE(k.keying());
  EXPECT_FALSE(k.finished(1.5 + KeyedSending::kQuietS - 0.01));
  // The limit itself counts as quiet enough. The blank after XYZ is trimmed from the text, and
  // end_s stays at 1.5, the last take, not the time of this question.
  const std::optional<KeyedMessage> m = k.finished(1.5 + KeyedSending::kQuietS);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, "EA4XYZ");
  EXPECT_EQ(m->what.kind, Sent::his_call);
  EXPECT_EQ(m->end_s, 1.5);
  EXPECT_FALSE(k.keying());
  EXPECT_FALSE(k.finished(10));
}

TEST(KeyedSending, ACharacterLongerThanThePauseDoesNotSplitTheMessage) {
  // A Q at 15 WPM is keyed for over a second after the C is read: still one CQ.
  KeyedSending k("EA4ZZ");
  k.take("C", 2.3);
  // From C to Q there are 1.54 seconds, more than kQuietS. Without active, finished would hand out
  // "C" alone at about 3.5.
  for (double t = 2.4; t < 3.8; t += 0.05) {
    k.active(t);
    EXPECT_FALSE(k.finished(t)) << t;
  }
  k.take("Q", 3.84);
  k.take(" ", 4.4);
  const std::optional<KeyedMessage> m = k.finished(4.4 + KeyedSending::kQuietS);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, "CQ");
  EXPECT_EQ(m->what.kind, Sent::cq);
}

}  // namespace
}  // namespace kv
