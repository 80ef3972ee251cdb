// Finding, opening and reading the help file into HelpLines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "help/help_lines.h"

namespace kv {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using HelpFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `name` (file-system bytes) for reading, relative to `folder` unless
// absolute. A name that opens nothing is matched without regard to ASCII
// case in its directory when exactly one entry matches, as Caps Lock gives
// upper-case names. Null when nothing opens.
HelpFile open_help_file(const std::filesystem::path& folder, std::string_view name);

enum class HelpLoad { ok, read_error, too_large };

// Reads the whole file into `lines` (see HelpTextReader). too_large when the
// lines would take more than memory_limit_bytes or memory runs out.
HelpLoad load_help_file(std::FILE* file, HelpLines& lines, size_t memory_limit_bytes);

}  // namespace kv
