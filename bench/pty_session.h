// A program of the suite run on a pseudo-terminal, for the benchmarks: start
// it, wait for text on its screen, send keys, read its CPU time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::bench {

class PtySession {
 public:
  // Starts `program` in `folder` with extra environment entries ("K=V").
  PtySession(const std::string& program, const std::string& folder,
             const std::vector<std::string>& env, const std::vector<std::string>& args = {});
  ~PtySession();  // kills the program if it still runs

  // Reads output until `text` has appeared (in the bytes since the last
  // call), or the timeout passes. Returns whether it appeared.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout);
  void send(const std::string& keys);
  // CPU seconds used so far by the program's threads.
  double cpu_seconds() const;
  // The most resident memory the program has had (VmHWM), in KiB; -1 if gone.
  long peak_memory_kb() const;
  // Waits for the program to end; returns its wait status or -1 on timeout.
  int wait_exit(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }
  // Discards pending output (keeps the terminal from blocking the program).
  void drain_output();

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
};

// The steady clock's time in ns.
int64_t now_ns();
double median(std::vector<double> v);
double percentile(std::vector<double> v, double p);

}  // namespace kv::bench
