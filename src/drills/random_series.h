// Menu option A: endless random characters in groups of five, 13 groups to
// a row and 14 rows to a page, from the character set series_group chooses.
#pragma once

#include <functional>
#include <string>

#include "core/session.h"
#include "drills/drill_keys.h"

namespace kv {

// Runs until Escape is read between two characters. The last code drawn is
// kept in s.series_code for the next run.
void run_random_series(Session& s);

// One character code for series_group "1" to "5", with its rejections
// redrawn and its substitution applied; seed_random() and an Escape check
// come before every draw. Returns false when Escape was read. Any other
// group draws nothing and leaves `code` as it was. `escape` looks at the
// keys (copy practice keeps what was typed).
bool draw_series_code(Session& s, float& code,
                      const std::function<bool(Session&)>& escape = escape_pressed);

}  // namespace kv
