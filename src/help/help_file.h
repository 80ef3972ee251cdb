// Finding and reading the help file into HelpLines.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "help/help_lines.h"
#include "platform/ports.h"

namespace kv {

enum class HelpLoad { ok, not_found, read_error, too_large };

// The bytes of the file `name` (file-system bytes) names relative to
// `folder`, found as find_file finds it (file_lookup.h). not_found when
// nothing opens under the name (missing, not permitted); read_error when it
// fails while read or is no regular file (a folder, a FIFO, a device: never
// opened for reading, so nothing blocks or runs for ever); too_large beyond
// memory_limit_bytes.
HelpLoad read_help_file(Files& files, const std::filesystem::path& folder, std::string_view name,
                        size_t memory_limit_bytes, std::string& bytes);

// Reads the whole text into `lines` (see HelpTextReader). too_large when the
// lines would take more than memory_limit_bytes or memory runs out.
HelpLoad load_help_text(std::string_view bytes, HelpLines& lines, size_t memory_limit_bytes);

}  // namespace kv
