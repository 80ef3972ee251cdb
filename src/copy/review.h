// Weak characters first: the characters of a drill's set that the history
// shows missed most are drawn twice as often as the others.
#pragma once

#include <string>
#include <string_view>

#include "core/random_generator.h"

namespace kv {

inline constexpr size_t kReviewChars = 5;

// The characters of `set` with the highest miss rates over the last
// sessions of the history, worst first, at most kReviewChars.
std::string review_chars(std::string_view history_text, std::string_view set);

// Given a code drawn evenly from a set of set_size characters, one more draw
// uniform(1..set_size + |weak|) replaces it by weak[k - 1] when k <= |weak|.
// Each weak character then comes 2 / (set_size + |weak|) of the time and each
// other one 1 / (set_size + |weak|). With no weak characters nothing is drawn.
int review_code(int code, std::string_view weak, int set_size, RandomGenerator& rng);

}  // namespace kv
