// The operator's key: kv39 on a pseudo-terminal with a paddle on one
// pseudo-terminal's status lines (driven by the preloaded modem shim) and
// the key line on another, logged by the same shim on CLOCK_MONOTONIC:
//  - key edge to key-line change: each change of CTS (a straight key) as the
//    shim makes it inside kv39's TIOCMIWAIT, to the DTR change it keys;
//  - the share of a core kv39 uses waiting at its menu and in keyboard
//    sending with the paddle attached (default sound output, a private
//    PulseAudio server; and with sound off);
// and, in this process, key edge to the first sidetone sample leaving the
// output, by the output's own report, through libpulse in the interactive
// profile.
//
//   paddle_bench BUILD_DIR SOURCE_DIR [EDGES]   (default 400)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/real_audio.h"
#include "core/settings_file.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// A pseudo-terminal kept open here, whose slave stands for a serial port.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) name = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  int master = -1;
  std::string name;
};

void write_settings(const fs::path& source, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(source / "data" / "settings.005", folder / settings_file_name(),
                fs::copy_options::overwrite_existing);
  fs::copy_file(source / "data" / "KV37.HLP", folder / "KV37.HLP",
                fs::copy_options::overwrite_existing);
}

struct Rig {
  Rig(const fs::path& build, const fs::path& source, const std::string& tag, bool sound)
      : dir(fs::temp_directory_path() / ("kv-paddle-bench-" + std::to_string(getpid()) + tag)) {
    write_settings(source, dir);
    log = (dir / "lines.log").string();
    script = (dir / "paddle.in").string();
    mkfifo(script.c_str(), 0600);
    std::vector<std::string> env = {
        "KV_KEY=serial:" + key.name,
        "KV_PADDLE=serial:" + paddle.name + ",mode=straight",
        "LD_PRELOAD=" + (build / "tests" / "libkv_modem_shim.so").string(),
        "KV_MODEM_LOG=" + log,
        "KV_MODEM_TTY=" + key.name,
        "KV_PADDLE_TTY=" + paddle.name,
        "KV_MODEM_IN=" + script};
    if (!sound) env.push_back("KV_SOUND=none");
    session = std::make_unique<PtySession>((build / "bin" / "kv39").string(), dir.string(), env);
  }
  ~Rig() {
    if (feed >= 0) close(feed);
    session.reset();
    fs::remove_all(dir);
  }
  // In keyboard sending, the script open.
  // `sending`: in keyboard sending; otherwise at the menu.
  bool start(bool sending = true) {
    if (!session->wait_for("VELOCIDAD ACTUAL", 10s)) return false;
    if (!sending) return true;
    session->send("e");
    if (!session->wait_for("Velocidad>", 10s)) return false;
    feed = open(script.c_str(), O_WRONLY | O_CLOEXEC);  // kv39 has it open for reading
    return feed >= 0;
  }
  void play(const std::string& lines) {
    size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = write(feed, lines.data() + done, lines.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  fs::path dir;
  Pty paddle, key;
  std::string log, script;
  int feed = -1;
  std::unique_ptr<PtySession> session;
};

// Each change of CTS in the log to the DTR change after it, in ms.
std::vector<double> line_latencies(const std::string& log) {
  std::ifstream in(log);
  std::vector<double> out;
  int64_t pending_ns = -1;
  int pending_level = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int64_t t = 0;
    std::string what;
    words >> t >> what;
    if (what == "IN") {
      std::string cts;
      words >> cts;
      pending_ns = t;
      pending_level = cts == "CTS=1";
    } else if (what.rfind("DTR=", 0) == 0 && pending_ns >= 0) {
      if ((what == "DTR=1") == (pending_level == 1))
        out.push_back(static_cast<double>(t - pending_ns) / 1e6);
      pending_ns = -1;
    }
  }
  return out;
}

const std::string kLineName = "paddle key edge to key-line change (serial to serial)";
const std::string kLineGoal = "<= 0.2 / 1 ms";

void key_line_latency(const fs::path& build, const fs::path& source, int edges) {
  Rig rig(build, source, "-line", false);
  if (!rig.start())
    return report_missing(kLineName, kLineGoal, "kv39 did not reach keyboard sending");
  std::string lines;
  for (int i = 0; i < edges; ++i) lines += i % 2 == 0 ? "25 CTS=1\n" : "25 CTS=0\n";
  rig.play(lines);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(25 * edges + 1500);
  while (std::chrono::steady_clock::now() < end) {
    rig.session->drain_output();
    std::this_thread::sleep_for(50ms);
  }
  const std::vector<double> ms = line_latencies(rig.log);
  if (ms.size() < static_cast<size_t>(edges) * 9 / 10)
    return report_missing(
        kLineName, kLineGoal,
        std::to_string(ms.size()) + " of " + std::to_string(edges) + " edges keyed");
  const double med = median(ms), p99 = percentile(ms, 99);
  report(kLineName + " median / 99th, " + std::to_string(ms.size()) + " edges",
         fixed(med, 3, "ms") + " / " + fixed(p99, 3, "ms"), kLineGoal, med <= 0.2 && p99 <= 1.0);
}

const std::string kCpuName = "CPU kv39 idle in keyboard sending with a paddle attached";
const std::string kCpuGoal = "<= 0.05 %";

// With `sound`, the default output (libpulse) on a private server; without,
// KV_SOUND=none: the paddle's own share alone.
void idle_cpu(const fs::path& build, const fs::path& source, double seconds, bool sound,
              bool sending = true) {
  const std::string name = sending ? kCpuName + (sound ? "" : ", sound off")
                                   : "CPU kv39 idle at its menu with a paddle attached";
  std::optional<PulseServer> server;
  if (sound) server.emplace();
  if (sound && !server->ready()) return report_missing(name, kCpuGoal, "pulseaudio did not start");
  Rig rig(build, source, sound ? "-cpu" : "-cpu-quiet", sound);
  if (!rig.start(sending))
    return report_missing(name, kCpuGoal, "kv39 did not reach keyboard sending");
  if (sending) rig.play("0 CTS=1\n60 CTS=0\n");  // one element, then nothing
  // Settled: the sound stream stops itself after 10 s without keying.
  for (int i = 0; i < 115; ++i) {
    rig.session->drain_output();
    std::this_thread::sleep_for(100ms);
  }
  const double c0 = rig.session->cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  const auto end = t0 + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    rig.session->drain_output();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double share = 100.0 * (rig.session->cpu_seconds() - c0) / wall;
  report(name, fixed(share, 3, "%"), kCpuGoal, share <= 0.05);
}

const std::string kToneName = "paddle key edge to first sidetone sample (output's report) [pulse]";
const std::string kToneGoal = "median <= 4 ms";

// Runs of dits at 20 WPM (60 ms down, 60 ms up) a second apart: each
// key-down to the first sample of its tone, as the output reports it; the
// first of a run wakes a stream that has stopped itself.
void sidetone_latency(int runs) {
  PulseServer server;
  if (!server.ready()) return report_missing(kToneName, kToneGoal, "pulseaudio did not start");
  std::string notice;
  auto out = open_tone_output("pulse", notice);
  if (!notice.empty()) return report_missing(kToneName, kToneGoal, notice);
  out->use_profile(SoundProfile::interactive);
  LiveTone* live = out->live_tone();
  if (live == nullptr) return report_missing(kToneName, kToneGoal, "the output has no live tone");
  std::vector<double> all, first;
  for (int r = 0; r < runs; ++r) {
    for (int i = 0; i < 10; ++i) {
      const int64_t before = live->last_onset_ns();
      const int64_t t = monotonic_ns();
      live->key(true, 500, t);
      int64_t onset = before;
      for (int w = 0; w < 600 && onset == before; ++w) {
        std::this_thread::sleep_for(100us);
        onset = live->last_onset_ns();
      }
      if (onset != before) {
        all.push_back(static_cast<double>(onset - t) / 1e6);
        if (i == 0) first.push_back(all.back());
      }
      timespec up{0, 0};
      const int64_t up_at = t + 60'000'000, next = t + 120'000'000;
      up.tv_sec = static_cast<time_t>(up_at / 1'000'000'000);
      up.tv_nsec = static_cast<long>(up_at % 1'000'000'000);
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &up, nullptr);
      live->key(false, 500, up_at);
      timespec nx{static_cast<time_t>(next / 1'000'000'000),
                  static_cast<long>(next % 1'000'000'000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &nx, nullptr);
    }
    std::this_thread::sleep_for(1s);
  }
  // After 11 s without keying the stream has stopped; the key's reader
  // wakes it as it reads the next key-down.
  std::vector<double> stopped;
  for (int r = 0; r < 3; ++r) {
    std::this_thread::sleep_for(11s);
    const int64_t before = live->last_onset_ns();
    const int64_t t = monotonic_ns();
    live->key(true, 500, t);
    live->wake_output();
    int64_t onset = before;
    for (int w = 0; w < 2000 && onset == before; ++w) {
      std::this_thread::sleep_for(100us);
      onset = live->last_onset_ns();
    }
    if (onset != before) stopped.push_back(static_cast<double>(onset - t) / 1e6);
    std::this_thread::sleep_for(60ms);
    live->key(false, 500, monotonic_ns());
  }
  if (all.empty()) return report_missing(kToneName, kToneGoal, "no onset reported");
  const double med = median(all);
  report(kToneName + " median / 99th, " + std::to_string(all.size()) + " dits",
         fixed(med, 2, "ms") + " / " + fixed(percentile(all, 99), 2, "ms"), kToneGoal, med <= 4.0);
  report(kToneName + " first dit after a pause, median of " + std::to_string(first.size()),
         fixed(median(first), 2, "ms"), kToneGoal, median(first) <= 4.0);
  if (stopped.empty()) return;
  std::string each;
  for (double v : stopped) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.1f", each.empty() ? "" : ", ", v);
    each += buf;
  }
  report(kToneName + " first dit after 11 s without keying (the stream made anew), each of " +
             std::to_string(stopped.size()),
         each + " ms", kToneGoal, median(stopped) <= 4.0);
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BUILD_DIR SOURCE_DIR [EDGES]\n", argv[0]);
    return 2;
  }
  const int edges = argc > 3 ? std::atoi(argv[3]) : 400;
  const std::filesystem::path build = std::filesystem::absolute(argv[1]);
  const std::filesystem::path source = std::filesystem::absolute(argv[2]);
  kv::bench::key_line_latency(build, source, edges);
  kv::bench::sidetone_latency(15);
  kv::bench::idle_cpu(build, source, 10.0, true, false);
  kv::bench::idle_cpu(build, source, 10.0, true);
  kv::bench::idle_cpu(build, source, 10.0, false);
  return 0;
}
