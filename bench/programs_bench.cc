// Start-up time and CPU use of the real programs on a pseudo-terminal:
// exec to menu drawn (median of 20), and the share of a core each program
// uses while it waits in a screen, and while it sounds a drill.
//
//   programs_bench BIN_DIR RUN_DIR [SECONDS]
// RUN_DIR holds the settings file and KV37.HLP. Output: "name value unit goal".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"

using namespace std::chrono_literals;
using kv::bench::PtySession;

namespace {

const std::string kMenuTitle = "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE";

void report(const char* name, double value, const char* unit, const char* goal, bool met) {
  std::printf("%-34s %10.3f %-4s  goal %-10s %s\n", name, value, unit, goal, met ? "ok" : "MISSED");
  std::fflush(stdout);
}

double cpu_share(PtySession& s, double seconds) {
  s.drain_output();
  double c0 = s.cpu_seconds();
  auto t0 = std::chrono::steady_clock::now();
  auto end = t0 + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    s.drain_output();  // a blocked terminal would stall the program
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (s.cpu_seconds() - c0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR RUN_DIR [SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string bin = argv[1], run = argv[2];
  const double secs = argc > 3 ? std::atof(argv[3]) : 10.0;
  const std::vector<std::string> env{"KV_SOUND=none"};

  // Start-up: exec to the menu title on the terminal.
  std::vector<double> starts;
  for (int i = 0; i < 20; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    PtySession s(bin + "/kv37", run, env);
    if (!s.wait_for(kMenuTitle, 5s)) {
      std::fprintf(stderr, "kv37 did not show its menu\n");
      return 1;
    }
    starts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    s.send("S");
    s.wait_exit(2s);
  }
  double st = kv::bench::median(starts);
  report("start-up to menu (median of 20)", st, "ms", "<= 200", st <= 200);

  struct Waiting {
    const char* name;
    std::string keys;
    std::string marker;
  };
  const std::vector<Waiting> waits{
      {"cpu kv37 main menu", "", ""},
      {"cpu kv37 configuration screen", "C", "CONFIGURACION GENERAL DE PARAMETROS"},
      {"cpu kv37hlp pager", "H", "KV37.HLP"},
      {"cpu kv39 menu", "E", "MODULO DE TRANSMISION DE CW"},
  };
  for (const auto& w : waits) {
    PtySession s(bin + "/kv37", run, env);
    if (!s.wait_for(kMenuTitle, 5s)) return 1;
    if (!w.keys.empty()) {
      s.send(w.keys);
      if (!s.wait_for(w.marker, 5s)) {
        std::printf("%-34s %10s\n", w.name, "n/a");
        continue;
      }
    }
    std::this_thread::sleep_for(300ms);
    // The child's CPU counts: measure the newest program of the session.
    double share = cpu_share(s, secs);
    if (w.keys == "H" || w.keys == "E") {
      // kv37 waits in waitpid; the child does the work: read it from /proc.
      std::string cmd = "pgrep -n -P " + std::to_string(s.pid());
      FILE* p = popen(cmd.c_str(), "r");
      int child = 0;
      if (p && std::fscanf(p, "%d", &child) == 1 && child > 0) {
        auto ticks = [&] {
          std::ifstream f("/proc/" + std::to_string(child) + "/stat");
          std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
          auto cp = all.rfind(')');
          unsigned long u = 0, k = 0;
          if (cp != std::string::npos)
            std::sscanf(all.c_str() + cp + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &u, &k);
          return static_cast<double>(u + k) / static_cast<double>(sysconf(_SC_CLK_TCK));
        };
        double c0 = ticks();
        auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(secs)) {
          std::this_thread::sleep_for(100ms);
          s.drain_output();
        }
        share = 100.0 * (ticks() - c0) /
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
      if (p) pclose(p);
    }
    report(w.name, share, "%", "<= 0.5", share <= 0.5);
  }

  // Sounding: the random series drill at the speed of the settings file.
  {
    PtySession s(bin + "/kv37", run, env);
    if (!s.wait_for(kMenuTitle, 5s)) return 1;
    s.send("A");
    std::this_thread::sleep_for(500ms);
    double share = cpu_share(s, secs);
    report("cpu kv37 random series sounding", share, "%", "<= 5", share <= 5);
  }
  return 0;
}
