// The real programs on a pseudo-terminal, sounding into a private PulseAudio
// null sink: start-up (exec to menu drawn, median of 20), the share of a core
// each uses while it waits in a screen (default output) and while it sounds
// a drill at 30 WPM (through libpulse, and through PortAudio), and the help
// pager on a 100 MB file (time to the first page, peak memory). Beside the
// drill through PortAudio, PortAudio alone playing silence: on the output's
// buffers, and on the 16 times larger ones its goal would take.
//
//   programs_bench BIN_DIR SOURCE_DIR [SECONDS]   (default 10)
#include <portaudio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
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
const std::string kWaitGoal = "<= 0.05 %";

double cpu_share(PtySession& s, double seconds) {
  s.drain_output();
  const double c0 = s.cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  const auto end = t0 + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    s.drain_output();  // a full terminal would stall the program
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (s.cpu_seconds() - c0) / wall;
}

struct Screen {
  std::string name, program, folder;
  std::vector<std::string> args;
  std::string keys, marker;  // keys sent once `ready` shows, then the marker awaited
  std::string ready;
  std::string goal;
  double limit;
  std::vector<std::string> env = {};  // "K=V"
};

double process_cpu_seconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int write_silence(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                  PaStreamCallbackFlags, void*) {
  std::fill_n(static_cast<float*>(out), frames, 0.0f);
  return paContinue;
}

// This process's share of a core while PortAudio plays silence through the
// default device (ALSA's PulseAudio plugin to the private server), with
// `frames` a callback and `latency` asked (0: the device's low latency, as
// the output asks). Most of it is the plugin's, a wake-up a callback.
void bare_portaudio(const std::string& name, const std::string& goal, unsigned long frames,
                    double latency, double seconds) {
  if (Pa_Initialize() != paNoError) return report_missing(name, goal, "no PortAudio");
  PaStreamParameters params{};
  params.device = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* info =
      params.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(params.device);
  PaStream* stream = nullptr;
  if (info) {
    params.channelCount = 1;
    params.sampleFormat = paFloat32;
    params.suggestedLatency = latency > 0 ? latency : info->defaultLowOutputLatency;
    if (Pa_OpenStream(&stream, nullptr, &params, 48000, frames, paNoFlag, &write_silence,
                      nullptr) != paNoError ||
        Pa_StartStream(stream) != paNoError)
      stream = nullptr;
  }
  if (!stream) {
    Pa_Terminate();
    return report_missing(name, goal, "no PortAudio stream");
  }
  std::this_thread::sleep_for(1s);  // started and settled
  const double c0 = process_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double share = 100.0 * (process_cpu_seconds() - c0) / wall;
  Pa_StopStream(stream);
  Pa_CloseStream(stream);
  Pa_Terminate();
  report(name, fixed(share, 2, "%"), goal, true);
}

void measure(const std::string& bin, const Screen& w, double seconds) {
  PtySession s(bin + "/" + w.program, w.folder, w.env, w.args);
  if (!s.wait_for(w.ready, 10s)) return report_missing(w.name, w.goal, "screen not shown");
  if (!w.keys.empty()) {
    s.send(w.keys);
    if (!s.wait_for(w.marker, 60s)) return report_missing(w.name, w.goal, "screen not shown");
  }
  // Settled: the screen drawn, and the audio stream, which stops itself after
  // 1.5 s of silence, stopped, so that a waiting screen is measured waiting.
  std::this_thread::sleep_for(2500ms);
  const double share = cpu_share(s, seconds);
  report(w.name, fixed(share, 2, "%"), w.goal, share <= w.limit);
}

void start_up(const std::string& bin, const std::string& folder) {
  std::vector<double> ms;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    PtySession s(bin + "/kv37", folder, {});
    if (!s.wait_for(kMenuTitle, 5s))
      return report_missing("start-up kv37 to menu", "<= 200 ms", "menu not shown");
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    s.send("S");
    s.wait_exit(3s);
  }
  const double med = median(ms);
  report("start-up kv37 to menu drawn (median of 20)", fixed(med, 1, "ms"), "<= 200 ms",
         med <= 200);
}

void big_help_file(const std::string& bin, const fs::path& folder) {
  const fs::path file = folder / "BIG.TXT";
  const long long size = 100LL * 1000 * 1000;
  {
    std::ofstream out(file, std::ios::binary);
    std::string line;
    long long written = 0;
    for (long n = 1; written < size; ++n) {
      char head[32];
      std::snprintf(head, sizeof head, "KVLINE%07ld", n);
      line = std::string(head) + " CQ CQ CQ DE Q0XYZ Q0XYZ Q0XYZ PSE K - PRUEBA DE PAGINADOR\r\n";
      out << line;
      written += static_cast<long long>(line.size());
    }
  }
  const double file_mb = static_cast<double>(fs::file_size(file)) / 1e6;
  const auto t0 = std::chrono::steady_clock::now();
  PtySession s(bin + "/kv37hlp", folder.string(), {}, {file.string()});
  const bool shown = s.wait_for("KVLINE0000001", 30s);
  const double first_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::this_thread::sleep_for(300ms);
  const double peak_mb = static_cast<double>(s.peak_memory_kb()) / 1024.0 * 1.048576;
  fs::remove(file);
  if (!shown) return report_missing("help pager 100 MB: first page", "<= 1 s", "not shown in 30 s");
  report("help pager 100 MB: time to first page", fixed(first_s, 3, "s"), "<= 1 s", first_s <= 1);
  report("help pager 100 MB: peak memory (VmHWM)", fixed(peak_mb, 0, "MB"),
         "<= " + fixed(3 * file_mb, 0, "MB"), peak_mb <= 3 * file_mb);
}

int run(const std::string& bin, const fs::path& source, double seconds) {
  const fs::path root = fs::temp_directory_path() / ("kv_programs_" + std::to_string(::getpid()));
  const fs::path plain = root / "plain", fast = root / "fast", wpm30 = root / "wpm30";
  write_settings(source, plain, {});
  // Characters that sound nothing reach the page pause in seconds; it waits for a key.
  write_settings(source, fast, {{16, " .01 "}, {17, " .03 "}, {27, " 0 "}});
  write_settings(source, wpm30, {{16, " .6983333 "}, {17, " 2.095 "}});

  PulseServer server;
  if (!server.ready()) {
    report_missing("programs", "", "pulseaudio did not start");
    return 0;
  }
  ::unsetenv("KV_SOUND");  // the default device: the private server
  start_up(bin, plain.string());
  const std::vector<Screen> screens{
      {"cpu kv37 waiting in its menu",
       "kv37",
       plain.string(),
       {},
       "",
       "",
       kMenuTitle,
       kWaitGoal,
       0.05},
      {"cpu kv37 waiting in a page pause",
       "kv37",
       fast.string(),
       {},
       "A",
       "SECUENCIA EN PAUSA INFINITA",
       kMenuTitle,
       kWaitGoal,
       0.05},
      {"cpu kv37 waiting in the configuration screen",
       "kv37",
       plain.string(),
       {},
       "C",
       "CONFIGURACION",
       kMenuTitle,
       kWaitGoal,
       0.05},
      {"cpu kv37hlp waiting in the help pager",
       "kv37hlp",
       plain.string(),
       {},
       "",
       "",
       "KV37",
       kWaitGoal,
       0.05},
      {"cpu kv39 waiting in its menu",
       "kv39",
       plain.string(),
       {},
       "",
       "",
       "TRANSMISION",
       kWaitGoal,
       0.05},
  };
  std::vector<Screen> all = screens;
  for (const auto& [output, goal, limit] :
       {std::tuple{"pulse", "<= 0.25 %", 0.25}, std::tuple{"portaudio", "<= 0.5 %", 0.5}}) {
    all.push_back({std::string("cpu kv37 sounding the random series at 30 WPM [") + output + "]",
                   "kv37",
                   wpm30.string(),
                   {},
                   "A",
                   "PPM",
                   kMenuTitle,
                   goal,
                   limit,
                   {std::string("KV_SOUND=") + output}});
  }
  for (const auto& w : all) measure(bin, w, seconds);
  bare_portaudio("cpu PortAudio alone playing silence, 256 frames a callback (the output's)",
                 "(under the drill's figure)", 256, 0, seconds);
  bare_portaudio("cpu PortAudio alone playing silence, 4096 frames a callback (170 ms held)",
                 "(what 0.5 % would take)", 4096, 0.2, seconds);
  big_help_file(bin, root);
  fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR SOURCE_DIR [SECONDS]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(std::filesystem::absolute(argv[1]).string(),
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atof(argv[3]) : 10.0);
}
