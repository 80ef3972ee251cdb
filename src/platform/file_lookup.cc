/*
 * Turns a typed name into a path: an exact hit is returned at once, and only a miss lists the
 * folder and compares folded names.
 */
#include "platform/file_lookup.h"

#include "platform/cp437.h"

namespace kv {

std::string folded_name(std::string_view file_system_name) {
  std::string out = is_utf8_with_non_ascii(file_system_name) ? utf8_to_cp437(file_system_name)
                                                             : std::string(file_system_name);
  for (char& c : out) {
    // The tests below read b, the byte before folding, so a byte changed by one of them cannot
    // match another.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    if (b == cp437_byte(U'ñ')) c = U'Ñ'_cp437;
    if (b == cp437_byte(U'é')) c = U'É'_cp437;
    if (b == cp437_byte(U'ü')) c = U'Ü'_cp437;
  }
  return out;
}

std::optional<std::filesystem::path> find_file(Files& files, const std::filesystem::path& folder,
                                               std::string_view name) {
  if (name.empty()) return std::nullopt;
  // An absolute name replaces folder here.
  const std::filesystem::path path = folder / std::filesystem::path(std::string(name));
  if (files.kind(path) != Files::Kind::missing) return path;

  std::filesystem::path parent = path.parent_path();
  // The "." serves only for the listing; candidates are built from path's own parent, so a bare
  // name gains no "./" in front.
  if (parent.empty()) parent = ".";
  const std::string wanted = folded_name(path.filename().string());
  std::optional<std::filesystem::path> found;
  for (const std::string& entry : files.names_in(parent)) {
    if (folded_name(entry) != wanted) continue;
    const std::filesystem::path candidate = path.parent_path() / entry;
    if (files.kind(candidate) != Files::Kind::regular) continue;
    if (found) return std::nullopt;  // more than one: the name does not decide
    found = candidate;
  }
  return found;
}

}  // namespace kv
