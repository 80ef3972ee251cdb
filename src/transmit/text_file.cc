#include "transmit/text_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/cp437.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Folds the letters Caps Lock changes (a-z, and the Spanish ones) to upper case.
std::string fold_case(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    if (b == cp437_byte(U'ñ')) c = U'Ñ'_cp437;
    if (b == cp437_byte(U'é')) c = U'É'_cp437;
    if (b == cp437_byte(U'ü')) c = U'Ü'_cp437;
  }
  return out;
}

// A directory entry's name as CP437 text, for comparing with what was typed.
std::string entry_name_cp437(const fs::path& p) {
  const std::string raw = p.filename().string();
  return is_utf8_with_non_ascii(raw) ? utf8_to_cp437(raw) : raw;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<fs::path> find_text_file(const fs::path& folder, std::string_view name) {
  if (name.empty() || name.size() > kTextNameMaxChars) return std::nullopt;
  if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
      name == ".")
    return std::nullopt;
  const fs::path exact = folder / cp437_to_utf8(name);
  if (is_file(exact)) return exact;

  const std::string wanted = fold_case(name);
  std::optional<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (fold_case(entry_name_cp437(it->path())) != wanted || !is_file(it->path())) continue;
    if (found) return std::nullopt;  // more than one: the name does not decide
    found = it->path();
  }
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
    start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return lines;
}

std::optional<std::vector<std::string>> read_text_file(const fs::path& folder,
                                                       std::string_view name) {
  const std::optional<fs::path> path = find_text_file(folder, name);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return std::nullopt;
  return text_lines(bytes);
}

}  // namespace kv
