// kv39's typed key to sound, end to end: kv39 on a pseudo-terminal playing
// into a private PulseAudio null sink, beside four busy processes; from the
// write of each key to the pseudo-terminal to the arrival of its first
// sample at the sink's monitor, read in 1 ms fragments with their arrival
// times. Also kv39's CPU while typing, and every tone's length at the
// monitor: a tone that comes out short lost samples on the way (an
// underrun, a write over that came too late). Through each output in turn:
// libpulse for ten minutes of typing, PortAudio for 100 keys.
//
//   typed_key_bench BIN_DIR SOURCE_DIR [KEYS [OUTPUT]]   (KEYS: that many on each output)
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the null sink's monitor in 1 ms fragments; notes the arrival of
// the first loud sample after each mark, and what follows within the next
// 300 ms: how far the tone reaches (its last loud sample) and its longest
// quiet run (a sine is quiet only for a sample at each zero crossing, or a
// few dozen near the very start and end of its edges).
class Monitor {
 public:
  bool start() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = 48 * sizeof(float);
    int error = 0;
    simple_ = pa_simple_new(nullptr, "kv typed key bench", PA_STREAM_RECORD, "null.monitor",
                            "monitor", &spec, nullptr, &attr, &error);
    if (!simple_) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  ~Monitor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
  }
  // From now on the next loud sample's arrival is taken.
  void arm() {
    std::lock_guard lock(mu_);
    heard_ns_ = 0;
    window_left_ = 0;
    armed_ = true;
  }
  int64_t heard_ns() {
    std::lock_guard lock(mu_);
    return heard_ns_;
  }
  struct Tone {
    int span = -1;  // samples from the first loud one to the last
    int longest_quiet = 0;
  };
  // The tone heard, once its 300 ms are in; span -1 before.
  Tone tone() {
    std::lock_guard lock(mu_);
    if (!heard_ns_ || window_left_ > 0) return {};
    return {last_loud_ + 1, longest_quiet_};
  }

 private:
  void run() {
    float buf[48];
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(simple_, buf, sizeof buf, &error) < 0) return;
      const int64_t at = now_ns();
      std::lock_guard lock(mu_);
      for (int i = 0; i < 48; ++i) {
        const bool loud = std::fabs(buf[i]) > kLoud;
        if (armed_ && loud) {
          // The sample's arrival: the fragment's, less the samples after it.
          heard_ns_ = at - (47 - i) * 1'000'000'000LL / 48000;
          armed_ = false;
          window_left_ = kWindow;
          seen_ = last_loud_ = longest_quiet_ = 0;
        }
        if (window_left_ > 0) {
          if (loud) {
            longest_quiet_ = std::max(longest_quiet_, seen_ - last_loud_ - 1);
            last_loud_ = seen_;
          }
          ++seen_;
          --window_left_;
        }
      }
    }
  }

  pa_simple* simple_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  static constexpr float kLoud = 0.01f;
  static constexpr int kWindow = 300 * 48;
  bool armed_ = false;
  int64_t heard_ns_ = 0;
  int window_left_ = 0, seen_ = 0, last_loud_ = 0, longest_quiet_ = 0;
};

// Types `keys` keys, or for `limit` when keys is 0.
void run_output(const std::string& bin, const fs::path& folder, const std::string& output, int keys,
                std::chrono::seconds limit) {
  const std::string which = " [" + output + "]";
  const std::string name = "latency typed key to sound at the sink (kv39, pty write)" + which;
  Monitor monitor;
  if (!monitor.start()) return report_missing(name, "<= 3 / 6 ms", "monitor not recorded");
  PtySession kv39(bin + "/kv39", folder.string(), {"KV_SOUND=" + output});
  if (!kv39.wait_for("TRANSMISION", 10s)) return report_missing(name, "<= 3 / 6 ms", "no menu");
  kv39.send("e");
  if (!kv39.wait_for("Velocidad>", 10s)) return report_missing(name, "<= 3 / 6 ms", "no screen");
  std::this_thread::sleep_for(500ms);
  std::mt19937 rng(27);
  // As a hand types: some keys soon after the last, some after a pause
  // that lets the output stop its stream; never while the last character's
  // own spacing still runs (an "e" and its pause last about 310 ms here), or
  // the key rightly waits for it and the wait is no latency of the output.
  std::uniform_int_distribution<int> pause_ms(400, 1100);
  std::vector<double> latency_ms;
  std::vector<Monitor::Tone> tones;
  // Waits up to `ms` for `done()`, reading the terminal as a terminal
  // does at once: a screen that scrolls must not wait on a full
  // pseudo-terminal.
  const auto wait_reading = [&kv39](int ms, auto done) {
    for (int i = 0; i < ms && !done(); ++i) {
      kv39.drain_output();
      std::this_thread::sleep_for(1ms);
    }
  };
  const double c0 = kv39.cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  int k = 0;
  for (; keys > 0 ? k < keys : std::chrono::steady_clock::now() - t0 < limit; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(k % 10 == 9 ? 2000 : pause_ms(rng)));
    kv39.drain_output();
    monitor.arm();
    const int64_t sent = now_ns();
    kv39.send("e");
    int64_t heard = 0;
    wait_reading(400, [&] { return (heard = monitor.heard_ns()) != 0; });
    if (!heard) continue;
    latency_ms.push_back(static_cast<double>(heard - sent) / 1e6);
    Monitor::Tone tone;
    wait_reading(600, [&] { return (tone = monitor.tone()).span >= 0; });
    if (tone.span >= 0) tones.push_back(tone);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = 100.0 * (kv39.cpu_seconds() - c0) / wall;
  kv39.send("\x1b");
  if (latency_ms.size() < static_cast<size_t>(k)) {
    report_missing(name, "<= 3 / 6 ms",
                   std::to_string(k - static_cast<int>(latency_ms.size())) + " keys unheard");
  }
  if (!latency_ms.empty()) {
    if (std::getenv("KV_BENCH_ALL")) {
      for (double v : latency_ms) std::fprintf(stderr, "%.1f ", v);
      std::fprintf(stderr, "\n");
    }
    const double med = median(latency_ms), p99 = percentile(latency_ms, 99);
    report(name + ": median of " + std::to_string(latency_ms.size()), fixed(med, 2, "ms"),
           "<= 3 ms", med <= 3);
    report(name + ": 99th percentile", fixed(p99, 2, "ms"), "<= 6 ms", p99 <= 6);
  }
  report("cpu kv39 while typing" + which, fixed(cpu, 2, "%"), "<= 1.5 %", cpu <= 1.5);
  // Every key is the same "e": its tone spans what most do, give or take a
  // sample at each end. One that comes out shorter by more than 0.1 ms, or
  // falls quiet inside for over 1 ms, lost samples.
  if (!tones.empty()) {
    std::map<int, int> spans;  // span, how many tones
    for (const Monitor::Tone& t : tones) ++spans[t.span];
    const int typical =
        std::max_element(spans.begin(), spans.end(), [](const auto& x, const auto& y) {
          return x.second < y.second;
        })->first;
    int broken = 0;
    for (const Monitor::Tone& t : tones) {
      if (t.span >= typical - 5 && t.longest_quiet <= 48) continue;
      ++broken;
      if (std::getenv("KV_BENCH_ALL"))
        std::fprintf(stderr, "tone of %d samples (typical %d), quiet for %d inside\n", t.span,
                     typical, t.longest_quiet);
    }
    report("typed tones that lost samples, of " + std::to_string(tones.size()) + " in " +
               fixed(wall / 60, 1, "minutes") + which,
           std::to_string(broken), "0 (no underrun)", broken == 0);
  }
}

int run(const std::string& bin, const fs::path& source, int keys, const std::string& only) {
  PulseServer server;
  if (!server.ready()) {
    report_missing("typed key", "", "pulseaudio did not start");
    return 0;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("kv_typed_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(source / "data" / "settings.005", folder / "Q0XYZ\xff\xff\xff.005",
                fs::copy_options::overwrite_existing);
  std::vector<pid_t> busy;
  for (int i = 0; i < 4; ++i)
    busy.push_back(spawn_child({"sh", "-c", "while :; do :; done"}, folder / "busy.log"));
  for (const char* output : {"pulse", "portaudio"}) {
    if (!only.empty() && only != output) continue;
    const bool pulse = std::string(output) == "pulse";
    run_output(bin, folder, output, keys > 0 ? keys : pulse ? 0 : 100, 10min);
  }
  for (pid_t& p : busy) stop_child(p, SIGKILL);
  fs::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR SOURCE_DIR [KEYS [OUTPUT]]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(std::filesystem::absolute(argv[1]).string(),
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0,
                        argc > 4 ? argv[4] : "");
}
