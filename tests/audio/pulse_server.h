// A private PulseAudio server with a 48 kHz mono null sink, for tests and
// benchmarks that play through the real audio path without a sound card,
// and record exactly what was played from the sink's monitor.
//
// The server lives in its own runtime directory on its own socket; this
// process's environment is pointed at it (so PortAudio's ALSA default device
// and every child program reach it). Every process started here dies with
// this process, however it ends.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

// Starts `argv` with stdout and stderr appended to `log`; the child is
// killed when this process ends.
pid_t spawn_child(const std::vector<std::string>& argv, const std::filesystem::path& log);
// Waits for `pid`; its exit status, 128 + signal, or -1.
int wait_child(pid_t pid);
// Sends `sig` and waits; sets pid to -1. Does nothing for pid <= 0.
void stop_child(pid_t& pid, int sig);

class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool ready() const { return ready_; }
  std::string log() const;  // the server's own log

  // Records the sink's monitor from now on (connected once this returns).
  void start_recording();
  // Stops recording after the tail has come through; the samples, 48 kHz mono.
  std::vector<float> stop_recording();
  void kill_server();
  // Starts the server again on the same socket, as a restarted sound server
  // comes back; true once it answers.
  bool restart_server();

 private:
  static void remove_leftovers();
  bool start_daemon();

  static inline int count_ = 0;
  std::filesystem::path dir_;
  std::string socket_;
  pid_t daemon_ = -1, keep_alive_ = -1, recorder_ = -1;
  bool ready_ = false;
};

}  // namespace kv
