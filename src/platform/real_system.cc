#include "platform/real_system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

extern char** environ;

namespace kv {

LocalTime SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.seconds_since_midnight =
      tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ts.tv_nsec) * 1e-9;
  return t;
}

std::string executable_directory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

namespace {

// A temporary file that no name leads to, or -1.
int reason_file() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/kv-child-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// The last few kilobytes written to `fd`: enough for any reason.
std::string tail_of(int fd) {
  constexpr off_t kKeep = 4096;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size <= 0) return {};
  const off_t from = size > kKeep ? size - kKeep : 0;
  std::string text(static_cast<size_t>(size - from), '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), from);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

}  // namespace

PosixLauncher::PosixLauncher() : dir_(executable_directory()) {}

int PosixLauncher::run(const std::string& program, const std::vector<std::string>& args,
                       std::string& error) {
  if (dir_.empty()) {
    error = "no se encuentra la carpeta del programa";
    return -1;
  }
  const std::string path = dir_ + "/" + program;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
    error = "no se encuentra " + path;
    return -1;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's error output goes to a file of no name, not to the terminal,
  // where the parent's screen would hide it until the parent ends; a file,
  // unlike a pipe, never makes the child wait for us. Without one the child
  // writes where we do.
  const int reason_fd = reason_file();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (reason_fd >= 0) posix_spawn_file_actions_adddup2(&actions, reason_fd, STDERR_FILENO);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (reason_fd >= 0) close(reason_fd);
    error = "no se pudo iniciar " + program + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      if (reason_fd >= 0) close(reason_fd);
      error = std::strerror(errno);
      return -1;
    }
  }
  const int code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (reason_fd >= 0) {
    if (code != 0) error = tail_of(reason_fd);
    close(reason_fd);
  }
  return code;
}

}  // namespace kv
