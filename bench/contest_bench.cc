// The contest run on the real audio path: the share of a core kv37 uses in a
// run with five callers on the band and every band effect at once (and with
// a clean band, for reference), played through the default output into a
// private PulseAudio null sink; and, in process through each output in turn
// (libpulse, and PortAudio through ALSA's PulseAudio plugin), the time from
// a key read to the first sample of the student's own sending leaving the
// device, as the output reports it, as kv39's keyboard sending is measured.
//
//   contest_bench BIN_DIR SOURCE_DIR [SECONDS] [KEYS]   (default 30, 100)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/real_audio.h"
#include "contest/contest_run.h"
#include "core/settings_file.h"
#include "in_process.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "platform/real_files.h"
#include "platform/real_system.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "testing/fake_platform.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kEverything = "snr=3,qrn=3,qsb,flutter,qrm,bw=500,callers=5";
const std::string kTitle = "CONCURSO DE 10 MINUTOS";

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Percent of a core over `seconds` of a run in which the student calls CQ
// again whenever the band has been quiet for a while, so that callers
// gather (five at most are on the band at once).
double run_cpu(const std::string& bin, const fs::path& folder, const std::vector<std::string>& env,
               double seconds) {
  std::vector<std::string> all = env;
  all.push_back("XDG_DATA_HOME=" + (folder / "data").string());
  all.push_back("KV_BAND_SEED=7");
  PtySession s(bin + "/kv37", folder.string(), all, {"--concurso"});
  if (!s.wait_for(kTitle, 10s)) return -1;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = s.cpu_seconds();
  auto next_cq = t0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
    if (std::chrono::steady_clock::now() >= next_cq) {
      s.send("\x1bOP");  // F1
      next_cq += 9s;
    }
    std::this_thread::sleep_for(100ms);
    s.drain_output();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = 100.0 * (s.cpu_seconds() - c0) / wall;
  s.send("\x1b");
  std::this_thread::sleep_for(300ms);
  s.send("\x1b");
  s.wait_for("RESULTADO DEL CONCURSO", 5s);
  s.send("x");
  s.wait_exit(5s);
  return cpu;
}

// Waits for the output to report when the latest request's first sample left.
int64_t output_time(const RealToneOutput& real) {
  for (int i = 0; i < 500; ++i) {
    if (const int64_t t = real.last_start_output_ns()) return t;
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

// F7 ("?", a dot first) at random moments, each once the sending before it
// has been heard; the latency of each from its read to its first sample out.
std::vector<double> own_sending_latency(RealToneOutput& real, const PracticeSettings& file,
                                        int keys) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<int64_t> spread(0, 300'000'000);
  RecordingTone tone(real);
  int sent = 0;
  int64_t next_at = now_ns() + 500'000'000, read_at = 0;
  bool waiting_tone = false;
  std::vector<double> latency_ms;
  FunctionKeyboard keyboard([&](int timeout_ms) -> std::string {
    if (sent >= keys) return "\x1b";
    const int64_t now = now_ns();
    if (now < next_at) {
      if (timeout_ms != 0) {
        int64_t wait_ns = next_at - now;
        if (timeout_ms > 0) wait_ns = std::min<int64_t>(wait_ns, timeout_ms * 1'000'000LL);
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
      }
      if (now_ns() < next_at) return "";
    }
    ++sent;
    read_at = now_ns();
    waiting_tone = true;
    // "?" at the working speed is heard in well under 1.5 s.
    next_at = read_at + 1'500'000'000 + spread(rng);
    return extended_key(function_key_scan(7));
  });
  tone.after = [&](const ToneRequest& r) {
    if (!waiting_tone || r.silent) return;
    waiting_tone = false;
    if (const int64_t out = output_time(real))
      latency_ms.push_back(static_cast<double>(out - read_at) / 1e6);
  };
  testing::FakeDisplay display;
  SystemClock clock;
  testing::FakeLauncher launcher;
  testing::FakeFiles files;
  Platform platform{display, keyboard, tone, clock, launcher, files};
  Console console(platform);
  Session s(console, practice_table());
  s.settings = file;
  ContestOptions options;
  options.minutes = 60;
  run_contest(s, options);
  real.drain();
  return latency_ms;
}

void report_latency(const std::string& name, const std::vector<double>& ms, size_t wanted) {
  if (ms.size() < wanted) {
    report_missing(name, "<= 8 / 12 ms",
                   std::to_string(ms.size()) + " of " + std::to_string(wanted) + " measured");
    return;
  }
  const double med = median(ms), p99 = percentile(ms, 99);
  report(name + ": median of " + std::to_string(ms.size()), fixed(med, 2, "ms"), "<= 8 ms",
         med <= 8);
  report(name + ": 99th percentile", fixed(p99, 2, "ms"), "<= 12 ms", p99 <= 12);
}

int run(const std::string& bin, const fs::path& source, double seconds, int keys) {
  const fs::path folder = fs::temp_directory_path() / ("kv_contest_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(source / "data" / "settings.005", folder / settings_file_name(),
                fs::copy_options::overwrite_existing);
  RealFiles disk;
  const PracticeSettings file = load_settings(disk, folder);

  PulseServer server;
  const std::string cpu_name = "cpu kv37 --concurso, five callers, KV_BAND=" + kEverything;
  if (!server.ready()) {
    report_missing(cpu_name, "<= 5 %", "pulseaudio did not start");
    fs::remove_all(folder);
    return 0;
  }
  ::unsetenv("KV_SOUND");  // the default device: the private server
  ::unsetenv("KV_BAND");
  ::unsetenv("KV_CALL");
  const double clean = run_cpu(bin, folder, {}, seconds);
  const double band = run_cpu(bin, folder, {"KV_BAND=" + kEverything}, seconds);
  if (clean < 0)
    report_missing("cpu kv37 --concurso, clean band", "", "the run did not show");
  else
    report("cpu kv37 --concurso, clean band", fixed(clean, 2, "%"), "(reference)", true);
  if (band < 0)
    report_missing(cpu_name, "<= 5 %", "the run did not show");
  else
    report(cpu_name, fixed(band, 2, "%"), "<= 5 %", band <= 5);
  fs::remove_all(folder);

  for (const char* output : {"pulse", "portaudio"}) {
    const std::string name =
        std::string("latency key read to sound (kv37 --concurso, own sending) [") + output + "]";
    std::string notice;
    auto real = open_tone_output(output, notice);
    if (!notice.empty()) {
      report_missing(name, "<= 8 / 12 ms", notice);
      continue;
    }
    report_latency(name, own_sending_latency(*real, file, keys), static_cast<size_t>(keys));
  }
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR SOURCE_DIR [SECONDS] [KEYS]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(std::filesystem::absolute(argv[1]).string(),
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atof(argv[3]) : 30.0,
                        argc > 4 ? std::atoi(argv[4]) : 100);
}
