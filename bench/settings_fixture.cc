/*
 * Builds a folder to run in: the settings file is copied line by line with chosen lines replaced,
 * then the help file is put beside it.
 */
#include "settings_fixture.h"

#include <fstream>

#include "core/settings_file.h"

namespace kv::bench {

namespace fs = std::filesystem;

void write_settings(const fs::path& source, const fs::path& folder,
                    const std::vector<std::pair<int, std::string>>& lines) {
  fs::create_directories(folder);
  std::ifstream in(source / "data" / "settings.005", std::ios::binary);
  std::vector<std::string> text;
  for (std::string line; std::getline(in, line);) text.push_back(line);
  // getline strips only the \n, so a replacement has to bring its own \r. Numbers outside the
  // file's lines are skipped silently.
  for (const auto& [n, value] : lines)
    if (n >= 1 && static_cast<size_t>(n) <= text.size())
      text[static_cast<size_t>(n - 1)] = value + "\r";
  std::ofstream out(folder / settings_file_name(), std::ios::binary);
  for (const auto& line : text) out << line << '\n';
  fs::copy_file(source / "data" / "KV37.HLP", folder / "KV37.HLP",
                fs::copy_options::overwrite_existing);
}

}  // namespace kv::bench
