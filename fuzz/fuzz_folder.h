// Fuzz targets only: one folder of in-memory files per fuzzing process, so
// that readers of named files can be fed from it fast.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "testing/fake_files.h"

namespace kv::fuzzing {

class FuzzFolder {
 public:
  static FuzzFolder& get() {
    static FuzzFolder folder;
    return folder;
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view bytes) { files.write(path_ / name, bytes); }

  kv::testing::FakeFiles files;

 private:
  FuzzFolder() = default;
  std::filesystem::path path_ = "fuzz";
};

}  // namespace kv::fuzzing
