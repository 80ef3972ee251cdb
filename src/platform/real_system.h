// The real clock and program launcher.
#pragma once

#include <string>

#include "platform/ports.h"

namespace kv {

class SystemClock : public Clock {
 public:
  LocalTime now() override;
};

// Starts siblings from the directory of the running executable, by absolute
// path, without a shell or PATH search.
class PosixLauncher : public Launcher {
 public:
  PosixLauncher();
  int run(const std::string& program, const std::vector<std::string>& args,
          std::string& error) override;
  const std::string& directory() const { return dir_; }

 private:
  std::string dir_;
};

// The directory of the running executable ("" when unknown).
std::string executable_directory();

}  // namespace kv
