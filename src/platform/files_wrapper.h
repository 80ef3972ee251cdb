// Files that hand every call to another Files: a test fake derives from it
// and overrides only the calls it changes (a disk that fills up).
#pragma once

#include "platform/ports.h"

namespace kv {

class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files& target) : target_(target) {}
  Files& target() { return target_; }

  FileContents read_file(const std::filesystem::path& path, size_t max_bytes) override {
    return target_.read_file(path, max_bytes);
  }
  FileResult save_file(const std::filesystem::path& path, std::string_view bytes) override {
    return target_.save_file(path, bytes);
  }
  FileResult append_file(const std::filesystem::path& path, std::string_view bytes) override {
    return target_.append_file(path, bytes);
  }
  Kind kind(const std::filesystem::path& path) override { return target_.kind(path); }
  std::vector<std::string> names_in(const std::filesystem::path& folder) override {
    return target_.names_in(folder);
  }

 private:
  Files& target_;
};

}  // namespace kv
