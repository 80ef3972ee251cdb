#include "help/help_file.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/console.h"

namespace kv {

namespace {
constexpr size_t kChunkBytes = 1 << 16;

HelpFile open_exact(const std::filesystem::path& path) {
  return HelpFile(std::fopen(path.c_str(), "rb"));
}
}  // namespace

HelpFile open_help_file(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty()) return nullptr;
  const std::filesystem::path path = folder / std::filesystem::path(std::string(name));
  if (HelpFile f = open_exact(path)) return f;

  const std::string wanted = upper_ascii(path.filename().string());
  std::error_code ec;
  std::filesystem::directory_iterator it(path.parent_path().empty() ? "." : path.parent_path(), ec);
  if (ec) return nullptr;
  std::filesystem::path match;
  int matches = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return nullptr;
    if (upper_ascii(it->path().filename().string()) == wanted) {
      match = it->path();
      ++matches;
    }
  }
  return matches == 1 ? open_exact(match) : nullptr;
}

HelpLoad load_help_file(std::FILE* file, HelpLines& lines, size_t memory_limit_bytes) {
  try {
    HelpTextReader reader(lines);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    for (;;) {
      const size_t got = std::fread(buffer.get(), 1, kChunkBytes, file);
      if (got > 0 && !reader.feed(std::string_view(buffer.get(), got))) break;
      if (lines.bytes_used() > memory_limit_bytes) return HelpLoad::too_large;
      if (got < kChunkBytes) {
        if (std::ferror(file)) return HelpLoad::read_error;
        if (std::feof(file)) break;
      }
    }
    reader.finish();
  } catch (const std::bad_alloc&) {
    return HelpLoad::too_large;
  }
  return HelpLoad::ok;
}

}  // namespace kv
