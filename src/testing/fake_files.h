// In-memory files for tests: regular files, things that are not files (a
// FIFO, a device), read-only files, folders made by append. Paths are compared after lexical
// normalisation ("./A" is "A"); nothing touches the disk.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/ports.h"

namespace kv::testing {

class FakeFiles : public Files {
 public:
  FileContents read_file(const std::filesystem::path& path, size_t max_bytes) override;
  FileResult save_file(const std::filesystem::path& path, std::string_view bytes) override;
  FileResult append_file(const std::filesystem::path& path, std::string_view bytes) override;
  Kind kind(const std::filesystem::path& path) override;
  std::vector<std::string> names_in(const std::filesystem::path& folder) override;

  // Set-up and inspection.
  void write(const std::filesystem::path& path, std::string_view bytes);
  // The bytes of a regular file; "" when there is none.
  std::string read(const std::filesystem::path& path) const;
  bool exists(const std::filesystem::path& path) const;
  // A name that is something other than a regular file (a FIFO, /dev/zero).
  void make_special(const std::filesystem::path& path);
  // A file with no write permission: saves refuse it.
  void set_read_only(const std::filesystem::path& path, bool read_only = true);
  void remove(const std::filesystem::path& path);
  // Folders exist unless taken away: a save into this one fails as on a
  // folder that was removed.
  void remove_folder(const std::filesystem::path& path);
  // Every path held, regular or not, in order.
  std::vector<std::string> paths() const;

  int saves = 0;  // save_file calls that reached the disk

 private:
  struct Entry {
    std::string bytes;
    bool special = false;
    bool read_only = false;
  };
  static std::string key(const std::filesystem::path& path);
  bool folder_exists(const std::string& folder) const;

  std::map<std::string, Entry> entries_;
  std::set<std::string> folders_;       // made by append_file
  std::set<std::string> gone_folders_;  // see remove_folder
};

// One folder of fake files, used as tests use a scratch folder on disk.
struct FakeFolder {
  explicit FakeFolder(FakeFiles& f, std::filesystem::path where = "work")
      : files(f), path_(std::move(where)) {}
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view bytes) const {
    files.write(path_ / name, bytes);
  }
  std::string read(const std::string& name) const { return files.read(path_ / name); }
  // True when no file was ever made in the folder.
  bool empty() const { return files.names_in(path_).empty(); }

  FakeFiles& files;

 private:
  std::filesystem::path path_;
};

}  // namespace kv::testing
