// Fuzz targets only: one scratch folder per fuzzing process, in memory when
// /dev/shm is there, so that readers of named files can be fed from it fast.
// Removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::fuzzing {

class FuzzFolder {
 public:
  static const FuzzFolder& get() {
    static const FuzzFolder folder;
    return folder;
  }
  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& name, std::string_view bytes) const {
    std::FILE* f = std::fopen((path_ / name).c_str(), "wb");
    if (f == nullptr) __builtin_trap();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      __builtin_trap();
    std::fclose(f);
  }

 private:
  FuzzFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string templ = (base / "kv-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) __builtin_trap();
    path_ = templ;
  }
  ~FuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

}  // namespace kv::fuzzing
