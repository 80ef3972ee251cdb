// What the student sends with a key or paddle (KV_PADDLE), read back by the
// key decoder, taken as the message an F-key would have sent: a CQ, a call,
// the exchange, TU... The keyer itself sounds the sidetone; the run only
// needs to know what went out and when it ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contest/contest_callers.h"

namespace kv {

// The message a keyed text is: "CQ TEST EA4ZZ" a CQ, "EA4XYZ 5NN 001" the
// exchange to EA4XYZ, "TU EA4ZZ" the closing, "EA4?" a call asked for, the
// student's call alone a call of its own, "?", "AGN" and "B4" as their keys.
StudentMessage message_of_keyed_text(std::string_view text, std::string_view my_call);

struct KeyedMessage {
  StudentMessage what;
  std::string text;  // as decoded, blanks trimmed
  double end_s = 0;  // when its last character was completed
};

class KeyedSending {
 public:
  // Quiet this long after the last character, the message is over: longer
  // than a word gap at the slowest speeds a student keys.
  static constexpr double kQuietS = 1.2;

  explicit KeyedSending(std::string my_call) : my_call_(std::move(my_call)) {}
  // Characters the decoder completed by `now_s` (seconds of the run).
  void take(std::string_view text, double now_s);
  // The key is in the middle of a character at `now_s`: a long one (a Q at
  // 15 WPM takes a second) is no pause between the characters around it.
  void active(double now_s) {
    if (!text_.empty()) last_s_ = now_s;
  }
  // True while a message is being keyed.
  bool keying() const { return !text_.empty(); }
  // The message once the key has been quiet long enough; nothing before.
  std::optional<KeyedMessage> finished(double now_s);

 private:
  std::string my_call_;
  std::string text_;
  double last_s_ = 0;
};

}  // namespace kv
