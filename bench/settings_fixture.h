// A folder the programs can run in for a benchmark: the delivered settings
// file, with some of its lines replaced, and the help file.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kv::bench {

// `lines` are 1-based line numbers with their new text (the line end added).
void write_settings(const std::filesystem::path& source, const std::filesystem::path& folder,
                    const std::vector<std::pair<int, std::string>>& lines = {});

}  // namespace kv::bench
