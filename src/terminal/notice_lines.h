// Notices for the user are sentences longer than a terminal row: they are
// broken into rows at blanks so the whole sentence can be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// `text` in rows of at most `width` characters (one byte each), broken after
// a blank where one is near; a word longer than a row is cut across rows.
// Blanks at a break are dropped. Nothing for an empty text; width < 1 is 1.
std::vector<std::string> wrap_notice(std::string_view text, int width);

}  // namespace kv
