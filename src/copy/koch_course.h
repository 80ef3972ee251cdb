// The Koch course in copy practice: the characters in the order they are
// learnt, what each lesson holds, where the student stands by the history,
// how drill A draws from a lesson, and the speed the pauses add up to.
// Characters are CP437 bytes (Ñ is 0xA5).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_history.h"
#include "core/practice_settings.h"
#include "core/random_generator.h"

namespace kv {

// The order of the online Koch course, then Ñ.
inline constexpr std::string_view kKochOrder = "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X\xA5";
inline constexpr int kKochLastLesson = static_cast<int>(kKochOrder.size()) - 1;
// A session counts for advancing with this many characters sent, and
// advances at kKochPassPerCent right or better (the per cent as shown).
inline constexpr int kKochSessionChars = 100;
inline constexpr int kKochPassPerCent = 90;

// Lesson n (1 to kKochLastLesson) holds the first n + 1 characters of the
// order; lessons outside the range are taken as the nearest one.
std::string_view koch_chars(int lesson);
// The character lesson n adds to lesson n - 1 (lesson 1: M).
char koch_new_char(int lesson);

// KV_COPY's value for the course: "koch" or "koch:N", in any case. False
// for any other value. `lesson` is N, or 0 to go on from the history; an N
// that is not a lesson leaves it 0 with `notice` set for the user.
bool parse_koch_value(std::string_view value, int& lesson, std::string& notice);

// The sessions of the course, in file order.
std::vector<HistoryRecord> koch_records(const std::vector<HistoryRecord>& records);
// Whether a session of `lesson` moves the student on.
bool koch_session_passes(int chars_sent, int per_cent_right);
// The lesson after the last Koch session: its own, or the next when it
// passed; 1 without one.
int koch_current_lesson(const std::vector<HistoryRecord>& records);

// The characters of `lesson` missed most over the recent Koch sessions,
// worst first, at most kReviewChars (as KV_COPY=repaso counts them).
std::string koch_weak_chars(const std::vector<HistoryRecord>& records, int lesson);

// One draw from the lesson's characters: each weighs 1, the newest 1 more
// (from lesson 2 on: in lesson 1 both are new) and each weak one 1 more.
// One uniform() of the generator.
char koch_draw(int lesson, std::string_view weak, RandomGenerator& rng);

// Words a minute, to one decimal place's worth: the character speed from
// dot_ticks, and the effective speed of the word PARIS sounded with the
// configured character and word pauses (dash_ticks as stored).
double koch_char_wpm(const PracticeSettings& s);
double koch_effective_wpm(const PracticeSettings& s);

}  // namespace kv
