/*
 * Turns a lesson number into its characters, works out the student's lesson and weak characters
 * from history records, and draws characters for the drill. Lesson numbers go through koch_chars
 * or an equal clamp, so hand-written ones stay inside the order. Nothing is stored here: progress
 * is derived from the records on each call, which must come in file order because the last Koch
 * record decides.
 */
#include "copy/koch_course.h"

#include <algorithm>
#include <charconv>

#include "copy/progress_report.h"
#include "copy/review.h"

namespace kv {

namespace {

// PARIS: 10 dots, 4 dashes and 9 gaps inside its characters; each of its
// five characters ends with the character pause, the last one then with
// the word pause.
constexpr float kParisDots = 10 + 9, kParisDashes = 4, kParisChars = 5;
// 19 dots and gaps, 4 dashes of 3, 5 character pauses of 3 and a word pause of 4: 19 + 12 + 15 + 4
// = 50.
constexpr float kParisUnits = 50;  // dot lengths at the standard spacing

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string_view koch_chars(int lesson) {
  return kKochOrder.substr(0, static_cast<size_t>(std::clamp(lesson, 1, kKochLastLesson)) + 1);
}

char koch_new_char(int lesson) {
  return kKochOrder[static_cast<size_t>(std::clamp(lesson, 1, kKochLastLesson))];
}

bool parse_koch_value(std::string_view value, int& lesson, std::string& notice) {
  lesson = 0;
  notice.clear();
  const std::string v = lower_ascii(value);
  if (v == "koch") return true;
  if (!v.starts_with("koch:")) return false;
  const std::string_view n = std::string_view(v).substr(5);
  int got = 0;
  const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), got);
  // The end check turns down "5x", and ec an overflow such as "99999999999". Such values still
  // return true below, so the course runs with lesson 0.
  if (!n.empty() && ec == std::errc() && end == n.data() + n.size() && got >= 1 &&
      got <= kKochLastLesson) {
    lesson = got;
    return true;
  }
  notice = "KV_COPY=" + std::string(value) + ": la lecci\u00f3n va de 1 a " +
           std::to_string(kKochLastLesson) + "; el curso Koch sigue donde lo dej\u00f3.";
  return true;
}

std::vector<HistoryRecord> koch_records(const std::vector<HistoryRecord>& records) {
  std::vector<HistoryRecord> out;
  std::copy_if(records.begin(), records.end(), std::back_inserter(out),
               [](const HistoryRecord& r) { return r.lesson > 0; });
  return out;
}

bool koch_session_passes(int chars_sent, int per_cent_right) {
  return chars_sent >= kKochSessionChars && per_cent_right >= kKochPassPerCent;
}

int koch_current_lesson(const std::vector<HistoryRecord>& records) {
  const auto last = std::find_if(records.rbegin(), records.rend(),
                                 [](const HistoryRecord& r) { return r.lesson > 0; });
  if (last == records.rend()) return 1;
  const int lesson = std::min(last->lesson, kKochLastLesson);
  // The cap keeps a pass in the last lesson, 41, from leading to 42.
  return koch_session_passes(last->sent, last->per_cent) ? std::min(lesson + 1, kKochLastLesson)
                                                         : lesson;
}

std::string koch_weak_chars(const std::vector<HistoryRecord>& records, int lesson) {
  // Filtering comes first so that kWeakSessions counts Koch sessions alone; other drills would
  // otherwise use up the window.
  std::map<char, CharCount> counts = recent_counts(koch_records(records), kWeakSessions);
  const std::string_view set = koch_chars(lesson);
  // Dropped before the ranking, so characters outside the lesson take none of the kReviewChars
  // places.
  std::erase_if(counts, [&](const auto& entry) { return set.find(entry.first) == set.npos; });
  std::string out;
  for (const WeakChar& w : worst_chars(counts, kReviewChars)) out += w.ch;
  return out;
}

char koch_draw(int lesson, std::string_view weak, RandomGenerator& rng) {
  const std::string_view set = koch_chars(lesson);
  // 0 matches no character of the order, which leaves K and M even in lesson 1.
  const char newest = lesson > 1 ? set.back() : 0;
  const auto weight = [&](char c) {
    return 1 + (c == newest ? 1 : 0) + (weak.find(c) != weak.npos ? 1 : 0);
  };
  int total = 0;
  for (char c : set) total += weight(c);
  // Each character owns as many values of k as it weighs. In lesson 2 without weak ones the
  // weights are K 1, M 1, U 2: k = 1 gives K, 2 gives M, 3 and 4 give U.
  int k = rng.uniform(1, total);
  for (char c : set) {
    k -= weight(c);
    if (k <= 0) return c;
  }
  return set.back();
}

double koch_char_wpm(const PracticeSettings& s) {
  return text_speed(s.dot_ticks);
}

double koch_effective_wpm(const PracticeSettings& s) {
  const double word_ticks =
      static_cast<double>(s.dot_ticks) *
          (kParisDots + kParisChars * static_cast<double>(s.char_pause) + s.word_pause) +
      static_cast<double>(s.dash_ticks) * kParisDashes;
  // Written as negations so that NaN also ends here, before the division.
  if (!(s.dot_ticks > 0) || !(word_ticks > 0)) return 0;
  // With pauses of 8 and 12 and a dash of 3 dots the word lasts 19 + 40 + 12 + 12 = 83 dots, so 20
  // wpm comes down to 20 * 50 / 83, about 12.
  return koch_char_wpm(s) * kParisUnits * s.dot_ticks / word_ticks;
}

}  // namespace kv
