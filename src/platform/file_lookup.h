// Finding a file by a name typed at a prompt or given on a command line:
// Caps Lock types names in upper case and Linux names are case-sensitive.
// One rule for every program that looks a name up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace kv {

// `name` (file-system bytes, may hold folders) taken relative to `folder`
// unless absolute: that path when something exists under it, whatever it is
// (reading it then tells what is wrong); otherwise the one regular file of
// its folder whose name matches ignoring case; otherwise nothing (no match,
// or several). Names are compared as CP437 text (UTF-8 names converted),
// with a-z and the accented letters Caps Lock changes (ñ é ü) folded.
std::optional<std::filesystem::path> find_file(Files& files, const std::filesystem::path& folder,
                                               std::string_view name);

// The folded form find_file compares.
std::string folded_name(std::string_view file_system_name);

}  // namespace kv
