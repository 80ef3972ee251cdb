// Drills A, D and P in copy practice: the drill's own items, sounding and
// pages, one item at a time with the student's copy marked after each (see
// copy_round.h). Each runs until Escape, shows the summary until a key and
// returns to the menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "copy/copy_practice.h"
#include "core/session.h"

namespace kv {

void run_random_series_copy(Session& s, const CopyPractice& practice);
void run_callsign_drill_copy(Session& s, const CopyPractice& practice);
void run_word_listening_copy(Session& s, const CopyPractice& practice);

// Draws the next character of drill A into s.series_code, after an Escape
// check through `escape`; false on Escape.
using SeriesDraw = std::function<bool(Session& s, const std::function<bool(Session&)>& escape)>;
class CopyCourse;
// Drill A in copy practice with a course's characters and words; `title`
// names it on the summary.
void run_series_copy(Session& s, const CopyPractice& practice, CopyCourse& course,
                     const char* title, const SeriesDraw& draw);

// The characters series_group draws ("" for a group outside "1" to "5").
std::string_view series_set(const std::string& series_group);

}  // namespace kv
