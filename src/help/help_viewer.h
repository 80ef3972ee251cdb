// kv37hlp: pages a plain text file in a framed 78-column window. Without an
// argument it shows "KV37.HLP", asking for a name when that is missing; with
// one it shows the file named. Ends on Escape with the screen cleared and
// the cursor as it was. Writes nothing; the exit status is always 0.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace kv {

class Screen;

inline constexpr char kDefaultHelpFile[] = "KV37.HLP";

// File names are taken relative to `folder`. Without an argument, a
// "KV37.HLP" missing from `folder` is looked for in `installed_folder` (the
// copy installed with the suite) before the name is asked for. A file whose
// lines would take more than memory_limit_bytes is refused with a message
// instead of being shown.
int run_help_viewer(Platform& platform, const std::vector<std::string>& args,
                    const std::filesystem::path& folder = ".",
                    size_t memory_limit_bytes = std::numeric_limits<size_t>::max(),
                    const std::filesystem::path& installed_folder = {});

// The first word of a typed line: leading blanks and control characters are
// skipped, and the word ends at the next one.
std::string first_word(std::string_view line);

// Draws the screen around the pager's window: row 1 a bar with the file name
// (CP437), row 25 a bar with the keys; in colour on blue, on a monochrome
// display a ruled frame around rows 3-23 instead.
void draw_help_frame(Screen& screen, bool colour, std::string_view shown_name);

}  // namespace kv
