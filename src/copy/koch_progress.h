// The Koch course in `kv37 --progreso` (UTF-8, at most 80 columns): the
// lesson of each recent session as a bar, the per cent right of each
// character of the current lesson, and the characters holding the student
// back (below the per cent that passes).
#pragma once

#include <string>
#include <string_view>

namespace kv {

// "" when the history holds no Koch session.
std::string koch_progress_text(std::string_view history_text);

}  // namespace kv
