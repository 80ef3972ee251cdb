/*
 * Runs a child program on a pseudo-terminal and measures it through /proc. The parent keeps the
 * child's pid and the terminal's master descriptor, which the other methods share. Bytes read by
 * wait_for gather in seen_ until a match consumes them; drain_output discards both seen_ and what
 * is still unread, so a later wait_for can't find that text. wait_exit gives up the pid once the
 * child is reaped, so CPU time and peak memory have to be read before it.
 */
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kv::bench {

PtySession::PtySession(const std::string& program, const std::string& folder,
                       const std::vector<std::string>& env, const std::vector<std::string>& args) {
  winsize ws{};
  ws.ws_row = 62;
  ws.ws_col = 100;
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    // putenv keeps the pointer, not a copy; the strings live in the child's own copy of memory
    // until execv replaces it.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    int st = 0;
    // Zero means still running; a child that has already ended is reaped by this very call.
    if (waitpid(pid_, &st, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &st, 0);
    }
  }
  if (fd_ >= 0) close(fd_);
}

bool PtySession::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto pos = seen_.find(text);
    if (pos != std::string::npos) {
      seen_.erase(0, pos + text.size());
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_.append(buf, static_cast<size_t>(n));
    // The 4096 bytes kept hold the whole latest read, which has not been searched yet.
    if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 4096);
  }
}

void PtySession::drain_output() {
  char buf[4096];
  pollfd p{fd_, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(fd_, buf, sizeof buf) > 0) {
  }
  seen_.clear();
}

void PtySession::send(const std::string& keys) {
  if (write(fd_, keys.data(), keys.size()) < 0) std::perror("write");
}

double PtySession::cpu_seconds() const {
  // The whole process's user and system time, the threads that have ended
  // included (the audio thread ends when an idle output stops its stream,
  // and its time would vanish from a sum over the living threads).
  std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or ')', so fields are
  // counted from the last one: two characters on starts field 3, and 14 and 15 are user and system
  // ticks.
  const auto close_paren = all.rfind(')');
  if (close_paren == std::string::npos) return 0;
  std::istringstream in(all.substr(close_paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long PtySession::peak_memory_kb() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    drain_output();
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      // The reaped pid may be reused by another process; -1 keeps the destructor from killing it.
      pid_ = -1;
      return st;
    }
    usleep(5000);
  }
  return -1;
}

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double median(std::vector<double> v) {
  return percentile(std::move(v), 50);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Rounds to the nearest rank without interpolating: for four values at p = 50, 1.5 + 0.5 gives
  // index 2, the upper middle one.
  auto i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace kv::bench
