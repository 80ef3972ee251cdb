// Wake-ups of the real programs while they wait, on a pseudo-terminal with a
// private PulseAudio server as their sound server: once a screen is drawn
// and its sound has stopped, every thread's context switches (voluntary and
// not) over SECONDS, summed. A thread that sleeps the whole time adds
// nothing; a screen with a clock should wake once a second, one without
// none at all. Through libpulse and with the sound off.
//
//   wakeup_bench BIN_DIR SOURCE_DIR [SECONDS [ONLY]]   (default 60; ONLY: the cases
//   whose name holds it)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "settings_fixture.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kMenuTitle = "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE";

struct ThreadCount {
  std::string name;
  long long voluntary = 0, involuntary = 0;
  long long switches() const { return voluntary + involuntary; }
};

// Every living thread's switches so far, by thread id.
std::map<long, ThreadCount> thread_switches(pid_t pid) {
  std::map<long, ThreadCount> out;
  std::error_code ec;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream f(task.path() / "status");
    ThreadCount c;
    bool seen = false;
    for (std::string line; std::getline(f, line);) {
      if (line.starts_with("Name:")) {
        c.name = line.substr(line.find_first_not_of(" \t", 5));
      } else if (line.starts_with("voluntary_ctxt_switches:")) {
        c.voluntary = std::atoll(line.c_str() + line.find(':') + 1);
        seen = true;
      } else if (line.starts_with("nonvoluntary_ctxt_switches:")) {
        c.involuntary = std::atoll(line.c_str() + line.find(':') + 1);
      }
    }
    if (seen) out[std::atol(task.path().filename().c_str())] = c;
  }
  return out;
}

// Counts over `seconds` the switches of every thread of `s`, those that
// start or end meanwhile included (sampled every 100 ms: a thread that ends
// loses at most its last 100 ms). Per thread on stderr, for finding out who
// wakes.
ThreadCount count_wakeups(PtySession& s, double seconds, const std::string& label) {
  s.drain_output();
  const std::map<long, ThreadCount> first = thread_switches(s.pid());
  std::map<long, ThreadCount> last = first;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    s.drain_output();  // a full terminal would stall the program
    for (const auto& [tid, c] : thread_switches(s.pid())) last[tid] = c;
  }
  ThreadCount total;
  for (const auto& [tid, c] : last) {
    const auto before = first.find(tid);
    const ThreadCount zero;
    const ThreadCount& b = before == first.end() ? zero : before->second;
    const long long n = c.switches() - b.switches();
    total.voluntary += c.voluntary - b.voluntary;
    total.involuntary += c.involuntary - b.involuntary;
    if (n > 0)
      std::fprintf(stderr, "  %s: thread %ld (%s) %lld (%lld involuntary)\n", label.c_str(), tid,
                   c.name.c_str(), n, c.involuntary - b.involuntary);
  }
  return total;
}

struct Screen {
  std::string name, program;
  std::vector<std::string> args;
  std::string ready, keys, marker;  // keys sent once `ready` shows, then the marker awaited
  bool clock;                       // the screen shows the time of day to the second
};

void measure(const std::string& bin, const fs::path& folder, const Screen& w,
             const std::string& output, double seconds) {
  const std::string name =
      "wake-ups over " + fixed(seconds, 0, "s") + ": " + w.name + " [" + output + "]";
  // One a second for a clock, with a little room for the second the count
  // starts and ends in; nothing at all otherwise.
  const double expected = w.clock ? seconds : 0;
  const std::string goal =
      w.clock ? "about " + fixed(expected, 0, "(one a second)") : "0 (no wake-up)";
  PtySession s(bin + "/" + w.program, folder.string(), {"KV_SOUND=" + output}, w.args);
  if (!s.wait_for(w.ready, 10s)) return report_missing(name, goal, "screen not shown");
  if (!w.keys.empty()) {
    s.send(w.keys);
    if (!s.wait_for(w.marker, 60s)) return report_missing(name, goal, "screen not shown");
  }
  // Settled: the screen drawn, and the audio stream, which stops itself after
  // 1.5 s of silence, stopped.
  const auto settle = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < settle) {
    std::this_thread::sleep_for(100ms);
    s.drain_output();
  }
  const ThreadCount c = count_wakeups(s, seconds, w.name + " [" + output + "]");
  const long long n = c.switches();
  const bool met = w.clock ? std::fabs(static_cast<double>(n) - expected) <= 3 : n == 0;
  // The involuntary ones are the program's threads put off while awake, as
  // happens under load: said apart.
  report(name, std::to_string(n) + " (" + std::to_string(c.involuntary) + " involuntary)", goal,
         met);
}

int run(const std::string& bin, const fs::path& source, double seconds, const std::string& only) {
  const fs::path root = fs::temp_directory_path() / ("kv_wakeups_" + std::to_string(::getpid()));
  const fs::path plain = root / "plain", fast = root / "fast";
  write_settings(source, plain);
  // Characters that sound nothing (lines 16 and 17: the dot and the dash)
  // reach the page pause in seconds; with line 27 at 0 it waits for a key.
  write_settings(source, fast, {{16, " .01 "}, {17, " .03 "}, {27, " 0 "}});

  PulseServer server;
  if (!server.ready()) {
    report_missing("wake-ups", "", "pulseaudio did not start");
    return 0;
  }
  const std::vector<Screen> screens{
      {"kv37 in its menu (clock)", "kv37", {}, kMenuTitle, "", "", true},
      {"kv37 in a page pause", "kv37", {}, kMenuTitle, "A", "SECUENCIA EN PAUSA INFINITA", false},
      {"kv37hlp showing a page", "kv37hlp", {}, "KV37", "", "", false},
      {"kv39 in its menu (clock)", "kv39", {}, "TRANSMISION", "", "", true},
      {"kv39 waiting in keyboard sending", "kv39", {}, "TRANSMISION", "e", "Velocidad>", false},
  };
  for (const char* output : {"pulse", "none"}) {
    for (const auto& w : screens) {
      if ((w.name + " [" + output + "]").find(only) == std::string::npos) continue;
      measure(bin, w.keys == "A" ? fast : plain, w, output, seconds);
    }
  }
  fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR SOURCE_DIR [SECONDS [ONLY]]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(std::filesystem::absolute(argv[1]).string(),
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atof(argv[3]) : 60.0,
                        argc > 4 ? argv[4] : "");
}
