// Long runs of kv37 through libpulse on a private null sink, driven on a
// pseudo-terminal: drill A (the random series) at 30 WPM for MINUTES, then
// the pile-up with every band effect for half as long. For each: memory
// growth (VmRSS) from the first minute to the end, CPU over the run, and
// dropouts found in the sink's monitor, read as it plays; for drill A also
// the drift of its tones' edges against their schedule.
//
//   soak_bench BIN_DIR SOURCE_DIR [MINUTES]   (default 60)
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/tone_renderer.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "schedule_drift.h"
#include "settings_fixture.h"
#include "signal_analysis.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kRate = 48000;
constexpr int kToneHz = 800;  // 60 samples a period: the envelope has no ripple
constexpr size_t kEnvelopeWindow = 60;
const std::string kMenuTitle = "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE";
const std::string kEverything = "snr=3,qrn=3,qsb,flutter,qrm,bw=500,callers=5";

long resident_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Reads the null sink's monitor while it plays, for as long as a soak runs,
// and keeps only what is measured: the edges of the tone (in blocks of 10 s
// that overlap, so that no edge falls between two), the longest silence, and
// short runs of exact silence between sounds (under band noise, which never
// stops while the band plays, each is samples missing).
class MonitorWatch {
 public:
  bool start() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kFragment * sizeof(float);
    int error = 0;
    simple_ = pa_simple_new(nullptr, "kv soak bench", PA_STREAM_RECORD, "null.monitor", "monitor",
                            &spec, nullptr, &attr, &error);
    if (!simple_) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  // Stops reading; what is kept is then complete.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pending_.size() > 2 * kMargin) analyse(pending_.size() - kMargin);
  }
  ~MonitorWatch() {
    stop();
    if (simple_) pa_simple_free(simple_);
  }

  const std::vector<GridEdge>& edges() const { return edges_; }
  long short_silences() const { return short_silences_; }
  double longest_silence_s() const { return static_cast<double>(longest_silence_) / kRate; }
  bool read_failed() const { return read_failed_; }

 private:
  static constexpr size_t kFragment = 480;     // 10 ms
  static constexpr size_t kBlock = 480000;     // 10 s
  static constexpr size_t kMargin = 4800;      // the envelope's start and end, left out
  static constexpr long kShortSilence = 48;    // 1 ms of exact zeros...
  static constexpr long kLongSilence = 48000;  // ...to 1 s: a pause, not a loss

  void run() {
    float buf[kFragment];
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(simple_, buf, sizeof buf, &error) < 0) {
        read_failed_ = true;
        return;
      }
      for (const float x : buf) {
        if (x == 0.0f) {
          ++zeros_;
          continue;
        }
        if (heard_ && zeros_ >= kShortSilence && zeros_ < kLongSilence) ++short_silences_;
        longest_silence_ = std::max(longest_silence_, heard_ ? zeros_ : 0);
        zeros_ = 0;
        heard_ = true;
      }
      pending_.insert(pending_.end(), buf, buf + kFragment);
      if (pending_.size() >= kBlock + 2 * kMargin) analyse(kBlock + kMargin);
    }
  }

  // Edges in [kMargin, end) of what is pending; then drops what is before
  // end - kMargin, keeping the margin the next block starts with.
  void analyse(size_t end) {
    const std::vector<float> block(pending_.begin(),
                                   pending_.begin() + static_cast<long>(end + kMargin));
    const double level = ToneRenderer::kAmplitude / 2;
    for (const Edge& e : level_crossings(tone_envelope(block, kToneHz, kEnvelopeWindow), level)) {
      if (e.at >= static_cast<double>(kMargin) && e.at < static_cast<double>(end))
        edges_.push_back({static_cast<double>(base_) + e.at, e.rising});
    }
    const size_t drop = end - kMargin;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(drop));
    base_ += drop;
  }

  pa_simple* simple_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> read_failed_{false};
  std::vector<float> pending_;
  size_t base_ = 0;  // samples dropped from the front of pending_
  std::vector<GridEdge> edges_;
  long zeros_ = 0, longest_silence_ = 0, short_silences_ = 0;
  bool heard_ = false;
};

struct Soak {
  std::string name;
  std::string folder;
  std::vector<std::string> env;
  std::string key, started;  // the menu key, and what shows once it runs
  double minutes;
  bool tones;  // clean tones: edges and drift; otherwise band noise: silences
  std::string cpu_goal;
  double cpu_limit;
};

void soak(const std::string& bin, const Soak& k) {
  const std::string name =
      k.name + " for " + fixed(k.minutes, k.minutes == std::floor(k.minutes) ? 0 : 1, "min");
  MonitorWatch watch;
  if (!watch.start()) return report_missing(name, "", "monitor not recorded");
  PtySession kv37(bin + "/kv37", k.folder, k.env);
  if (!kv37.wait_for(kMenuTitle, 10s)) return report_missing(name, "", "no menu");
  kv37.send(k.key);
  if (!kv37.wait_for(k.started, 60s)) return report_missing(name, "", "did not start");
  auto pass = [&](double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(200ms);
      kv37.drain_output();  // a full terminal would stall the program
    }
  };
  // Memory is counted from the end of the first minute: what a run takes
  // once it runs, and not what it takes to start.
  const double total = k.minutes * 60, settle = std::min(60.0, total / 4);
  pass(settle);
  const long rss0 = resident_kb(kv37.pid());
  const double c0 = kv37.cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  pass(total - settle);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = wall > 0 ? 100.0 * (kv37.cpu_seconds() - c0) / wall : 0;
  const long rss1 = resident_kb(kv37.pid());
  watch.stop();
  kv37.send("\x1b");
  if (rss0 < 0 || rss1 < 0) return report_missing(name, "<= 256 KB", "kv37 ended early");
  report(name + ": memory growth (VmRSS, " + fixed(settle / 60, 2, "min") + " to the end)",
         std::to_string(rss1 - rss0) + " KB", "<= 256 KB", rss1 - rss0 <= 256);
  report(name + ": cpu", fixed(cpu, 2, "%"), k.cpu_goal, cpu <= k.cpu_limit);
  if (watch.read_failed()) return report_missing(name + ": dropouts", "0", "monitor lost");
  if (k.tones) {
    // The drill runs on without page pauses, so every edge of the run is on
    // one grid of tone-output steps; the sound never stops for longer than
    // the drill's longest gap.
    const ScheduleDrift d = schedule_drift(watch.edges(), settle * kRate);
    for (const auto& j : d.jumps)
      std::fprintf(stderr, "  jump at %.3f s: %+.4f ms\n", j.at_s, j.ms);
    for (size_t m = 0; m < d.minute_means_ms.size(); ++m)
      std::fprintf(stderr, "  minute %zu: mean offset %+.4f ms\n", m, d.minute_means_ms[m]);
    const bool stalled = watch.longest_silence_s() > 2;
    report(name + ": dropouts (edges off the schedule of " + std::to_string(d.edges) +
               "; silences over 2 s)",
           std::to_string(d.discontinuities) + "; " + (stalled ? "longest " : "none, longest ") +
               fixed(watch.longest_silence_s(), 2, "s"),
           "0; none", d.edges > 100 && d.discontinuities == 0 && !stalled);
    report(name + ": timing drift, last " + fixed(settle, 0, "s") + " of edges against the first",
           fixed(d.drift_ms, 4, "ms") + " (edges within " + fixed(d.max_off_ms, 4, "ms") +
               " of their grid)",
           "<= 0.05 ms", d.edges > 100 && std::fabs(d.drift_ms) <= 0.05);
  } else {
    report(name + ": dropouts (silences of 1 ms to 1 s within the band's noise)",
           std::to_string(watch.short_silences()) + " (longest silence " +
               fixed(watch.longest_silence_s(), 2, "s") + ")",
           "0", watch.short_silences() == 0);
  }
}

int run(const std::string& bin, const fs::path& source, double minutes) {
  PulseServer server;
  if (!server.ready()) {
    report_missing("soak", "", "pulseaudio did not start");
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / ("kv_soak_" + std::to_string(::getpid()));
  const fs::path drill = root / "drill", pileup = root / "pileup";
  // Drill A at 30 WPM (lines 16 and 17: the dot and the dash) on an 800 Hz
  // tone (line 13), with no page pause (line 27): a pause is timed on the
  // clock, and would start the schedule again at each page.
  write_settings(source, drill, {{13, " 800 "}, {16, " .6983333 "}, {17, " 2.095 "}, {27, "-1 "}});
  // Pile-ups only (line 23), as delivered otherwise: it runs by itself,
  // pausing 5 s between pile-ups.
  write_settings(source, pileup, {{23, " 4 "}});
  soak(bin, {"soak drill A 30 WPM [pulse]",
             drill.string(),
             {"KV_SOUND=pulse"},
             "A",
             "PPM",
             minutes,
             true,
             "<= 0.25 %",
             0.25});
  soak(bin, {"soak pile-up, every band effect [pulse]",
             pileup.string(),
             {"KV_SOUND=pulse", "KV_BAND=" + kEverything},
             "Q",
             "PPM",
             minutes / 2,
             false,
             "<= 5 %",
             5});
  fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR SOURCE_DIR [MINUTES]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(std::filesystem::absolute(argv[1]).string(),
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atof(argv[3]) : 60.0);
}
