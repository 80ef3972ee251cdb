/*
 * Gathers the characters decoded from the student's key until a pause, then sorts the text into
 * one message kind. take appends and notes the time, finished hands the text out once and empties
 * the buffer, and message_of_keyed_text decides from whole words.
 */
#include "contest/keyed_sending.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"

namespace kv {

namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

bool is_report(const std::string& w) {
  return w == "5NN" || w == "599" || w == "55N";
}

// A serial number as contest operators send it, digits or cut (T for 0, N for 9).
bool is_number(const std::string& w) {
  // At least one real digit is required: "TT1" is a number, "TNT" is not and can still be taken
  // for a call.
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == 'T' || c == 'N';
  }) && std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

StudentMessage message_of_keyed_text(std::string_view text, std::string_view my_call) {
  // Only the text is put in upper case, so my_call has to come in upper case to be recognised.
  const std::vector<std::string> words = words_of(upper_ascii(text));
  const auto has = [&words](std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  // The other station's call: the first word that is none of the contest's own.
  std::string call;
  for (const std::string& w : words) {
    if (w == my_call || w == "DE" || w == "R" || w == "TU" || is_report(w) || is_number(w))
      continue;
    call = w;
    break;
  }
  // The order decides when several words match: "TU 5NN 001" is a closing, not an exchange. In "CQ
  // TEST EA4ZZ" the search above leaves TEST as the call, which does no harm because CQ is tested
  // first.
  if (has("CQ")) return {Sent::cq, ""};
  if (has("TU")) return {Sent::closing, ""};
  if (has("AGN")) return {Sent::again, ""};
  if (has("B4")) return {Sent::worked_before, call};
  if (words.size() == 1 && words[0] == "?") return {Sent::query, ""};
  if (std::any_of(words.begin(), words.end(), is_report)) return {Sent::exchange, call};
  if (call.empty()) return {Sent::my_call, ""};
  return {Sent::his_call, call};
}

void KeyedSending::take(std::string_view text, double now_s) {
  if (text.empty()) return;
  text_ += text;
  last_s_ = now_s;
}

std::optional<KeyedMessage> KeyedSending::finished(double now_s) {
  if (text_.empty() || now_s - last_s_ < kQuietS) return std::nullopt;
  // A moved-from string has no specified content; the clear is what makes keying() false again.
  std::string text = std::move(text_);
  text_.clear();
  const size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return std::nullopt;
  text = text.substr(from, text.find_last_not_of(' ') - from + 1);
  return KeyedMessage{message_of_keyed_text(text, my_call_), text, last_s_};
}

}  // namespace kv
