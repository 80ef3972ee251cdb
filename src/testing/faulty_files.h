// Files that fail on demand, as a disk can: full, read-only, a write that
// stops short, an error on fsync or rename, an error while reading. Every
// other call goes through to the files it wraps. A failed save or append
// leaves the wrapped files as they were, as an atomic save must.
#pragma once

#include "platform/files_wrapper.h"

namespace kv::testing {

class FaultyFiles : public FilesWrapper {
 public:
  enum class Fault {
    none,
    no_space,
    read_only,
    short_write,
    fsync_error,
    rename_error,
    read_error
  };
  using FilesWrapper::FilesWrapper;

  // The fault every following write (or, for read_error, read) meets;
  // after `times` of them the files work again (-1: for ever).
  void fail_with(Fault fault, int times = -1) {
    fault_ = fault;
    times_ = times;
  }

  FileContents read_file(const std::filesystem::path& path, size_t max_bytes) override;
  FileResult save_file(const std::filesystem::path& path, std::string_view bytes) override;
  FileResult append_file(const std::filesystem::path& path, std::string_view bytes) override;

  int faults = 0;  // how many calls failed by design

 private:
  // The errno of the fault a write meets now, or 0.
  int write_fault();

  Fault fault_ = Fault::none;
  int times_ = -1;
};

}  // namespace kv::testing
