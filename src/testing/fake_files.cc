/*
 * Imitates a file system with one map from normalised path to entry, plus two sets of folder
 * names. Every lookup goes through key(), so different spellings of a path meet in the same entry.
 * Folders are mostly implied by the paths beneath them; folders_ adds those that append_file made,
 * and gone_folders_ holds those taken away. Only save_file refuses because of gone_folders_, and
 * append_file clears its marks, while reads and listings ignore it.
 */
#include "testing/fake_files.h"

#include <cerrno>
#include <cstring>

namespace kv::testing {

namespace fs = std::filesystem;

namespace {
constexpr auto failure = file_failure;
}  // namespace

std::string FakeFiles::key(const fs::path& path) {
  // Normalising can leave a trailing slash, as in "work/", which would make a second key for
  // "work". The size test keeps "/" itself, and an empty path becomes ".".
  std::string k = path.lexically_normal().string();
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  return k.empty() ? "." : k;
}

bool FakeFiles::folder_exists(const std::string& folder) const {
  // Folders that hold something exist; so do those made empty by append.
  if (folder == "." || folder == "/" || folders_.count(folder)) return true;
  const std::string prefix = folder + "/";
  // Keys are sorted, so if any starts with the prefix, the first one not less than it does. The
  // slash in the prefix stops "work" from matching "workshop/x".
  auto it = entries_.lower_bound(prefix);
  return it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

FileContents FakeFiles::read_file(const fs::path& path, size_t max_bytes) {
  FileContents out;
  const std::string k = key(path);
  auto it = entries_.find(k);
  if (it == entries_.end()) {
    const bool folder = folder_exists(k);
    // Assigning through the base class sets only the result part and leaves bytes empty.
    static_cast<FileResult&>(out) =
        failure(folder ? FileResult::Problem::not_a_file : FileResult::Problem::missing,
                folder ? EISDIR : ENOENT);
    return out;
  }
  if (it->second.special) {
    static_cast<FileResult&>(out) = failure(FileResult::Problem::not_a_file, ENODEV);
    out.reason = "Not a regular file";
    return out;
  }
  // A file of exactly max_bytes is still read.
  if (it->second.bytes.size() > max_bytes) {
    static_cast<FileResult&>(out) = failure(FileResult::Problem::too_large, EFBIG);
    return out;
  }
  out.bytes = it->second.bytes;
  return out;
}

FileResult FakeFiles::save_file(const fs::path& path, std::string_view bytes) {
  const std::string k = key(path);
  const std::string parent = key(fs::path(k).parent_path());
  // Any folder can be saved into, unless a test took it away.
  for (fs::path p = parent; !p.empty(); p = p.parent_path()) {
    if (gone_folders_.count(key(p))) return failure(FileResult::Problem::failed, ENOENT);
    // The parent of "/" is "/" again, so without this break the walk up an absolute path would not
    // end.
    if (p == p.root_path()) break;
  }
  auto it = entries_.find(k);
  if (it != entries_.end() && it->second.special)
    return failure(FileResult::Problem::failed, EINVAL);
  if (it == entries_.end() && folder_exists(k)) return failure(FileResult::Problem::failed, EISDIR);
  if (it != entries_.end() && it->second.read_only)
    return failure(FileResult::Problem::failed, EACCES);
  // Counted only once every refusal is past; append_file and write leave the count alone.
  ++saves;
  entries_[k].bytes = std::string(bytes);
  return {};
}

FileResult FakeFiles::append_file(const fs::path& path, std::string_view bytes) {
  const std::string k = key(path);
  for (fs::path p = fs::path(k).parent_path(); !p.empty() && p != p.root_path();
       p = p.parent_path()) {
    // A file standing where a parent folder is needed stops the append. Otherwise each parent is
    // recorded and loses its gone mark, so later saves there work again.
    if (entries_.count(key(p))) return failure(FileResult::Problem::failed, ENOTDIR);
    folders_.insert(key(p));
    gone_folders_.erase(key(p));
  }
  Entry& e = entries_[k];
  if (e.special) return failure(FileResult::Problem::failed, EINVAL);
  if (e.read_only) return failure(FileResult::Problem::failed, EACCES);
  e.bytes.append(bytes);
  return {};
}

Files::Kind FakeFiles::kind(const fs::path& path) {
  const std::string k = key(path);
  auto it = entries_.find(k);
  if (it != entries_.end()) return it->second.special ? Kind::other : Kind::regular;
  // The current folder reports missing although folder_exists accepts it; an empty path has the
  // same key and the same answer.
  return folder_exists(k) && k != "." ? Kind::other : Kind::missing;
}

std::vector<std::string> FakeFiles::names_in(const fs::path& folder) {
  const std::string k = key(folder);
  std::set<std::string> names;
  // The first component below the folder of every path held under it.
  const std::string prefix = k == "." ? "" : k == "/" ? "/" : k + "/";
  auto add = [&](const std::string& p) {
    if (p.compare(0, prefix.size(), prefix) != 0 || p.size() == prefix.size() || p == k) return;
    // An empty prefix matches everything, so absolute paths must be left out of the current
    // folder's listing.
    if (prefix.empty() && p[0] == '/') return;
    const std::string rest = p.substr(prefix.size());
    names.insert(rest.substr(0, rest.find('/')));
  };
  for (const auto& [p, e] : entries_) add(p);
  for (const auto& f : folders_) add(f);
  return {names.begin(), names.end()};
}

void FakeFiles::write(const fs::path& path, std::string_view bytes) {
  // Replaces the whole entry, which also clears its special and read-only flags.
  entries_[key(path)] = Entry{std::string(bytes)};
}

std::string FakeFiles::read(const fs::path& path) const {
  auto it = entries_.find(key(path));
  return it == entries_.end() ? std::string() : it->second.bytes;
}

bool FakeFiles::exists(const fs::path& path) const {
  return entries_.count(key(path)) > 0;
}

void FakeFiles::make_special(const fs::path& path) {
  entries_[key(path)] = Entry{"", true};
}

void FakeFiles::set_read_only(const fs::path& path, bool read_only) {
  // Creates an empty regular file when the path is not held yet.
  entries_[key(path)].read_only = read_only;
}

void FakeFiles::remove(const fs::path& path) {
  entries_.erase(key(path));
}

void FakeFiles::remove_folder(const fs::path& path) {
  // Entries under the folder stay and can still be read.
  gone_folders_.insert(key(path));
}

std::vector<std::string> FakeFiles::paths() const {
  std::vector<std::string> out;
  for (const auto& [p, e] : entries_) out.push_back(p);
  return out;
}

}  // namespace kv::testing
