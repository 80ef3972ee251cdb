/*
 * Injects the fault set by fail_with(): saves and appends ask write_fault() first and reach the
 * wrapped files only when it gives 0, while a read goes through first and has its result replaced.
 */
#include "testing/faulty_files.h"

#include <cerrno>
#include <cstring>

namespace kv::testing {

namespace {
FileResult failed(int err) {
  return file_failure(FileResult::Problem::failed, err);
}
}  // namespace

int FaultyFiles::write_fault() {
  int err = 0;
  switch (fault_) {
    case Fault::no_space:
    case Fault::short_write:  // the write that came back short is retried: the disk is full
      err = ENOSPC;
      break;
    case Fault::read_only:
      err = EROFS;
      break;
    case Fault::fsync_error:
    case Fault::rename_error:
      err = EIO;
      break;
    case Fault::none:
    case Fault::read_error:
      return 0;
  }
  // With times 2, two writes fail and the third finds 0 and goes through; a negative count is
  // never lowered.
  if (times_ == 0) return 0;
  if (times_ > 0) --times_;
  ++faults;
  return err;
}

FileContents FaultyFiles::read_file(const std::filesystem::path& path, size_t max_bytes) {
  FileContents out = FilesWrapper::read_file(path, max_bytes);
  // A read that fails by itself keeps its own error and uses up none of the count.
  if (fault_ == Fault::read_error && times_ != 0 && out.ok()) {
    if (times_ > 0) --times_;
    ++faults;
    // This assigns only the FileResult part, so the bytes already read are cleared separately.
    static_cast<FileResult&>(out) = failed(EIO);
    out.bytes.clear();
  }
  return out;
}

FileResult FaultyFiles::save_file(const std::filesystem::path& path, std::string_view bytes) {
  if (int err = write_fault()) return failed(err);
  return FilesWrapper::save_file(path, bytes);
}

FileResult FaultyFiles::append_file(const std::filesystem::path& path, std::string_view bytes) {
  if (int err = write_fault()) return failed(err);
  return FilesWrapper::append_file(path, bytes);
}

}  // namespace kv::testing
