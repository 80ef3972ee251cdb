/*
 * Runs a sound server and its client programs as child processes and turns what the server played
 * into samples. The constructor clears old directories, makes a new one, points the environment at
 * it and then starts the daemon, an order the clients rely on to find the socket. Each child's pid
 * is kept in a member, with -1 for none, so stopping twice does no harm. A recording goes through
 * a raw file in the directory, which is read after the recorder has exited.
 */
#include "pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace kv {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shared by the constructor and remove_leftovers, which reads the pid that follows it:
// kv_real_audio_4242_1 belongs to process 4242.
constexpr const char* kDirPrefix = "kv_real_audio_";

}  // namespace

// The argument array and log path are built before the fork, since allocating in the child could
// hang on a lock another thread held. The death signal follows the thread that forks, so that
// thread must outlive the child.
pid_t spawn_child(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string log_path = log.string();
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come; the changed parent pid
    // reveals this.
    if (::getppid() != parent) ::_exit(127);
    int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Blocks until the child ends. A child killed by SIGKILL (9) gives 137; 127 is what spawn_child's
// child returns when the program cannot be run.
int wait_child(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop_child(pid_t& pid, int sig) {
  // kill would take 0 or -1 as a whole group of processes, not as one child.
  if (pid <= 0) return;
  ::kill(pid, sig);
  wait_child(pid);
  pid = -1;
}

PulseServer::PulseServer() {
  remove_leftovers();
  dir_ = fs::temp_directory_path() /
         (kDirPrefix + std::to_string(::getpid()) + "_" + std::to_string(++count_));
  // A recycled pid can match a directory left by a dead run, which remove_leftovers keeps because
  // that pid is now alive.
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "home");
  fs::create_directories(dir_ / "run");
  ::chmod((dir_ / "run").c_str(), 0700);
  socket_ = (dir_ / "run" / "native").string();
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir_ / "home").c_str(), 1);
  ::setenv("PULSE_RUNTIME_PATH", (dir_ / "run").c_str(), 1);
  ::setenv("PULSE_STATE_PATH", (dir_ / "home").c_str(), 1);
  ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  ::unsetenv("KV_SOUND_WAV_SESSION");
  // The children inherit the environment, and pactl and pacat get no server address on their
  // command lines, so this comes after the setenv calls.
  ready_ = start_daemon();
}

bool PulseServer::start_daemon() {
  // With -n no default script is loaded, just the two modules given here. The daemon stays in the
  // foreground so that daemon_ is the process to signal.
  daemon_ =
      spawn_child({"pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                   "--use-pid-file=false", "--disable-shm=true", "--log-target=stderr", "-L",
                   "module-null-sink sink_name=null rate=48000 channels=1 format=float32le", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                  dir_ / "pulseaudio.log");
  bool up = false;
  // Up to 100 probes, each after a 100 ms sleep, so giving up takes at least 10 s. Exit status 0
  // from pactl means the server answered.
  for (int i = 0; i < 100 && !up; ++i) {
    std::this_thread::sleep_for(100ms);
    up = wait_child(spawn_child({"pactl", "info"}, dir_ / "pactl.log")) == 0;
  }
  // An idle null sink renders in long blocks and stalls a new stream: keep
  // a client playing silence with a short latency.
  if (up) {
    keep_alive_ = spawn_child({"pacat", "--latency-msec=10", "--rate=48000", "--channels=1",
                               "--format=float32le", "--raw", "/dev/zero"},
                              dir_ / "pacat.log");
    std::this_thread::sleep_for(500ms);  // connected and playing
  }
  return up;
}

// Clients go before the daemon, and a recording in progress ends here; call start_recording again
// afterwards. The directory and socket path stay the same, and the log is appended to.
bool PulseServer::restart_server() {
  stop_child(recorder_, SIGKILL);
  stop_child(keep_alive_, SIGKILL);
  stop_child(daemon_, SIGKILL);
  ready_ = start_daemon();
  return ready_;
}

PulseServer::~PulseServer() {
  stop_child(recorder_, SIGINT);
  stop_child(keep_alive_, SIGTERM);
  stop_child(daemon_, SIGTERM);
  // Comes last, once the children that write into the directory have been waited for.
  fs::remove_all(dir_);
}

std::string PulseServer::log() const {
  return read_text(dir_ / "pulseaudio.log");
}

void PulseServer::start_recording() {
  recorder_ = spawn_child(
      {"parecord", "-d", "null.monitor", "--rate=48000", "--channels=1", "--format=float32le",
       "--raw", "--latency-msec=10", (dir_ / "recording.raw").string()},
      dir_ / "parecord.log");
  std::this_thread::sleep_for(500ms);  // connected and running
}

std::vector<float> PulseServer::stop_recording() {
  std::this_thread::sleep_for(300ms);  // the tail comes through
  // SIGINT lets parecord end in an orderly way, and the wait inside stop_child means the file is
  // no longer being written when it is read.
  stop_child(recorder_, SIGINT);
  std::ifstream in(dir_ / "recording.raw", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The division drops an incomplete last sample: 4098 bytes give 1024 floats and leave 2 bytes
  // out. A missing file gives an empty result.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  fs::remove(dir_ / "recording.raw");
  return samples;
}

// Leaves the recorder and the silent client to be reaped by restart_server or the destructor.
void PulseServer::kill_server() {
  stop_child(daemon_, SIGKILL);
}

// Directories of runs that were killed (their servers died with them).
void PulseServer::remove_leftovers() {
  std::error_code ec;
  const std::string prefix = kDirPrefix;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // Parsing stops at the underscore before the counter. A name without a number gives 0 and is
    // left alone.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 only tests whether the process exists. Other errors, such as EPERM for another
    // user's process, mean it may be alive, so its directory stays.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove_all(e.path(), ec);
    }
  }
}

}  // namespace kv
