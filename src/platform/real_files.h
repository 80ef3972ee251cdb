// The files of the real disk (POSIX).
#pragma once

#include <functional>

#include "platform/ports.h"

namespace kv {

// A save also gives the new file the old one's owner and group where the
// process may, and removes temporary files of earlier saves that were killed
// (its own name pattern, over a minute old).
class RealFiles : public Files {
 public:
  FileContents read_file(const std::filesystem::path& path, size_t max_bytes) override;
  FileResult save_file(const std::filesystem::path& path, std::string_view bytes) override;
  FileResult append_file(const std::filesystem::path& path, std::string_view bytes) override;
  Kind kind(const std::filesystem::path& path) override;
  std::vector<std::string> names_in(const std::filesystem::path& folder) override;

  // Tests only: called with the temporary file's path once its bytes are
  // written, before they are synced (where a real save waits longest).
  std::function<void(const std::string& temp_path)> before_sync;
};

// Removes the temporary file of a save in progress, if there is one, so a
// program stopped by a signal leaves none behind. Async-signal-safe: the stop
// handlers call it before the process ends.
void remove_unfinished_save();

}  // namespace kv
