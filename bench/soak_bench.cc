// A long run: kv37's random series (drill A) at 30 WPM through libpulse on a
// private null sink for MINUTES; its memory growth from the first minute to
// the end (VmRSS), and its CPU share over the run.
//
//   soak_bench BIN_DIR SOURCE_DIR [MINUTES]   (default 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

long resident_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int run(const std::string& bin, const fs::path& source, double minutes) {
  PulseServer server;
  if (!server.ready()) {
    report_missing("soak", "", "pulseaudio did not start");
    return 0;
  }
  const fs::path folder = fs::temp_directory_path() / ("kv_soak_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    // The delivered settings at 30 WPM (lines 16 and 17: the dot and the dash).
    std::ifstream in(source / "data" / "settings.005", std::ios::binary);
    std::vector<std::string> text;
    for (std::string line; std::getline(in, line);) text.push_back(line);
    if (text.size() >= 17) {
      text[15] = " .6983333 \r";
      text[16] = " 2.095 \r";
    }
    std::ofstream out(folder / "Q0XYZ\xff\xff\xff.005", std::ios::binary);
    for (const auto& line : text) out << line << '\n';
    fs::copy_file(source / "data" / "KV37.HLP", folder / "KV37.HLP",
                  fs::copy_options::overwrite_existing);
  }
  const std::string name = "soak drill A 30 WPM [pulse]";
  PtySession kv37(bin + "/kv37", folder.string(), {"KV_SOUND=pulse"});
  if (!kv37.wait_for("MODULO PARA PRACTICA", 10s)) {
    fs::remove_all(folder);
    return report_missing(name, "", "no menu"), 0;
  }
  kv37.send("A");
  if (!kv37.wait_for("PPM", 10s)) {
    fs::remove_all(folder);
    return report_missing(name, "", "the drill did not start"), 0;
  }
  auto pass = [&](std::chrono::duration<double> d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(200ms);
      kv37.drain_output();
    }
  };
  pass(60s);
  const long rss0 = resident_kb(kv37.pid());
  const double c0 = kv37.cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  pass(std::chrono::duration<double>(std::max(0.0, minutes - 1) * 60));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = wall > 0 ? 100.0 * (kv37.cpu_seconds() - c0) / wall : 0;
  const long rss1 = resident_kb(kv37.pid());
  kv37.send("\x1b");
  fs::remove_all(folder);
  if (rss0 < 0 || rss1 < 0) return report_missing(name, "<= 256 KB", "kv37 ended early"), 0;
  report(name + ": memory growth over " + fixed(minutes, 0, "min"),
         std::to_string(rss1 - rss0) + " KB", "<= 256 KB", rss1 - rss0 <= 256);
  report(name + ": cpu", fixed(cpu, 2, "%"), "<= 0.25 %", cpu <= 0.25);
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
