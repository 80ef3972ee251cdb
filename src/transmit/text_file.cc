/*
 * Turns a name typed in CP437 into a file of one folder, and that file's bytes into CP437 lines.
 * Reading starts with the name check, so a name refused for its form is never looked up. Failures
 * come back as an empty optional, without a reason.
 */
#include "transmit/text_file.h"

#include "platform/cp437.h"
#include "platform/file_lookup.h"

namespace kv {

namespace fs = std::filesystem;

std::optional<fs::path> find_text_file(Files& files, const fs::path& folder,
                                       std::string_view name) {
  // The length counts CP437 bytes, one per character, before UTF-8 makes accented letters longer.
  if (name.empty() || name.size() > kTextNameMaxChars) return std::nullopt;
  // Two dots are refused anywhere in the name, so "A..B" fails too.
  if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
      name == ".")
    return std::nullopt;
  std::optional<fs::path> found = find_file(files, folder, cp437_to_utf8(name));
  if (!found || files.kind(*found) != Files::Kind::regular) return std::nullopt;
  return found;
}

std::vector<std::string> text_lines(std::string_view bytes) {
  const std::string text = text_to_cp437(bytes);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // CR LF is stepped over as a pair, or it would add an empty line: in "A\r\nB" end is 1 and the
    // next start 3.
    start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return lines;
}

std::optional<std::vector<std::string>> read_text_file(Files& files, const fs::path& folder,
                                                       std::string_view name) {
  const std::optional<fs::path> path = find_text_file(files, folder, name);
  if (!path) return std::nullopt;
  const FileContents file = files.read_file(*path, static_cast<size_t>(-1));
  if (!file.ok() || file.bytes.empty()) return std::nullopt;
  std::vector<std::string> lines = text_lines(file.bytes);
  // Bytes that are no text (a lone byte-order mark) still make a file of one
  // empty line, so its sending screen is drawn whole.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace kv
