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
#include "band/band_mixer.h"
#include "contest/band_air.h"
#include "contest/contest_run.h"
#include "core/settings_file.h"
#include "key_latency.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "platform/real_files.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kEverything = "snr=3,qrn=3,qsb,flutter,qrm,bw=500,callers=5";
const std::string kTitle = "CONCURSO DE 10 MINUTOS";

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

// F7 ("?", a dot first: at the working speed heard in well under 1.5 s),
// the output sounding through the band's mixer as in kv37 --concurso, the
// callers on the air.
std::vector<double> own_sending_latency(RealToneOutput& real, BandMixer& mixer,
                                        const PracticeSettings& file, int keys) {
  return key_to_sound_latency(
      real, {keys, 41, 1'500'000'000, 300'000'000, extended_key(function_key_scan(7))},
      [&](Console& console) {
        Session s(console, practice_table());
        s.settings = file;
        ContestOptions options;
        options.minutes = 60;
        BandAir air(mixer, console.platform().tone);
        options.air = &air;
        mixer.start(contest_band_setting(BandSetting{}), 600, 1);
        run_contest(s, options);
        mixer.stop();
      });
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
    BandMixer mixer;
    auto real = open_tone_output(output, notice, &mixer);
    if (!notice.empty()) {
      report_missing(name, "<= 8 / 12 ms", notice);
      continue;
    }
    report_latency(name, own_sending_latency(*real, mixer, file, keys), static_cast<size_t>(keys));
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
