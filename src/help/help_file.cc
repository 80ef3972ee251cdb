#include "help/help_file.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "platform/file_lookup.h"

namespace kv {

namespace {
constexpr size_t kChunkBytes = 1 << 16;
}  // namespace

HelpLoad read_help_file(Files& files, const std::filesystem::path& folder, std::string_view name,
                        size_t memory_limit_bytes, std::string& bytes) {
  const auto path = find_file(files, folder, name);
  if (!path) return HelpLoad::not_found;
  FileContents file = files.read_file(*path, memory_limit_bytes);
  switch (file.problem) {
    case FileResult::Problem::none:
      bytes = std::move(file.bytes);
      return HelpLoad::ok;
    case FileResult::Problem::too_large:
      return HelpLoad::too_large;
    case FileResult::Problem::not_a_file:
      // Something stands under the name but gives no text (a folder, a
      // FIFO, a device): it cannot be read, as a folder never could.
      return HelpLoad::read_error;
    case FileResult::Problem::failed:
      // A file that cannot be opened is not found; one that fails while
      // being read is a read error.
      if (file.error != EACCES && file.error != EPERM && file.error != ELOOP &&
          file.error != ENAMETOOLONG)
        return HelpLoad::read_error;
      return HelpLoad::not_found;
    case FileResult::Problem::missing:
      break;
  }
  return HelpLoad::not_found;
}

HelpLoad load_help_text(std::string_view bytes, HelpLines& lines, size_t memory_limit_bytes) {
  try {
    HelpTextReader reader(lines);
    for (size_t at = 0; at < bytes.size(); at += kChunkBytes) {
      if (!reader.feed(bytes.substr(at, std::min(kChunkBytes, bytes.size() - at)))) break;
      if (lines.bytes_used() > memory_limit_bytes) return HelpLoad::too_large;
    }
    reader.finish();
  } catch (const std::bad_alloc&) {
    return HelpLoad::too_large;
  }
  return HelpLoad::ok;
}

}  // namespace kv
