// Band conditions through the real programs: the share of a core kv37 uses
// while it sounds the pile-up under every effect at once (and with clean
// tones, for reference), through PortAudio into a private PulseAudio null
// sink; and what recordings made with KV_SOUND=wav: measure: the noise
// against the signal, the filter's -3 dB width, the depth of qsb over a
// minute and the callers heard at once in a pile-up.
//
//   band_bench BIN_DIR SOURCE_DIR [SECONDS]   (default 20)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "band/band_test_support.h"
#include "core/settings_file.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kMenuTitle = "MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE";
const std::string kEverything = "snr=3,qrn=3,qsb,flutter,qrm,bw=500,callers=5";

// The delivered settings with the listening mode set to pile-ups only.
void write_pileup_settings(const fs::path& source, const fs::path& folder) {
  fs::create_directories(folder);
  std::ifstream in(source / "data" / "settings.005", std::ios::binary);
  std::vector<std::string> text;
  for (std::string line; std::getline(in, line);) text.push_back(line);
  if (text.size() >= 23) text[22] = " 4 \r";
  std::ofstream out(folder / settings_file_name(), std::ios::binary);
  for (const auto& line : text) out << line << '\n';
}

// The delivered settings as they are.
void write_settings(const fs::path& source, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(source / "data" / "settings.005", folder / settings_file_name(),
                fs::copy_options::overwrite_existing);
}

// Percent of a core over `seconds` of the pile-up, or a negative value when
// the simulator did not show.
double pileup_cpu(const std::string& bin, const std::string& folder,
                  const std::vector<std::string>& env, double seconds) {
  PtySession s(bin + "/kv37", folder, env);
  if (!s.wait_for(kMenuTitle, 10s)) return -1;
  s.send("Q");
  if (!s.wait_for("PPM", 60s)) return -1;
  std::this_thread::sleep_for(500ms);
  s.drain_output();
  const double c0 = s.cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
    std::this_thread::sleep_for(100ms);
    s.drain_output();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (s.cpu_seconds() - c0) / wall;
}

// kv37 run in `folder` with KV_SOUND=wav: and `band`: `key` from the menu,
// `seconds` of it, then Escape and the end of the program.
std::vector<float> record(const std::string& bin, const fs::path& folder, const std::string& band,
                          const std::string& key, double seconds) {
  const fs::path wav = folder / "band.wav";
  fs::remove(wav);
  {
    PtySession s(bin + "/kv37", folder.string(),
                 {"KV_SOUND=wav:" + wav.string(), "KV_BAND=" + band, "KV_BAND_SEED=7"});
    if (!s.wait_for(kMenuTitle, 10s)) return {};
    s.send(key);
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
      std::this_thread::sleep_for(100ms);
      s.drain_output();
    }
    s.send("\x1b");
    s.wait_for(kMenuTitle, 10s);
    s.send("S");
    s.wait_exit(5s);
  }
  return testing::read_wav(wav.string());
}

void measure_noise_and_filter(const std::vector<float>& x, double snr_db, double bw_hz) {
  const std::string snr_name = "recording: noise below the signal, snr=" + fixed(snr_db, 0, "dB");
  const std::string bw_name = "recording: filter -3 dB width, bw=" + fixed(bw_hz, 0, "Hz");
  if (x.size() < 48000 * 10) {
    report_missing(snr_name, "within 1 dB", "no recording");
    return report_missing(bw_name, "within 10 %", "no recording");
  }
  const std::vector<double> p = testing::window_powers(x);
  const std::vector<bool> on = testing::sounding_windows(p);
  double on_mean = 0, off_mean = 0;
  testing::steady_means(p, on, on_mean, off_mean);
  const double measured = testing::db((on_mean - off_mean) / off_mean);
  report(snr_name, fixed(measured, 2, "dB"), "within 1 dB", std::abs(measured - snr_db) <= 1);
  // The spectrum of long stretches with no tone (page pauses).
  constexpr size_t kN = 8192, kRun = kN / testing::kWindow + 6;
  std::vector<double> psd(kN / 2);
  int blocks = 0;
  for (size_t i = 0; i < on.size();) {
    size_t j = i;
    while (j < on.size() && !on[j]) ++j;
    // Three windows (15 ms) kept clear of the tones on either side.
    for (size_t w = i + 3; j - i >= kRun && (w + kN / testing::kWindow + 3) < j;
         w += kN / testing::kWindow, ++blocks) {
      const auto s = testing::power_spectrum(x.data() + w * testing::kWindow, kN);
      for (size_t k = 0; k < psd.size(); ++k) psd[k] += s[k];
    }
    i = j + 1;
  }
  if (blocks < 10) return report_missing(bw_name, "within 10 %", "too little noise alone");
  const double width = testing::minus_3db_width_hz(psd, kN);
  report(bw_name, fixed(width, 0, "Hz"), "within 10 %", std::abs(width - bw_hz) <= 0.1 * bw_hz);
}

void measure_qsb(const std::vector<float>& x) {
  const std::string name = "recording: qsb, span of the tones' level over a minute";
  if (x.size() < 48000 * 60) return report_missing(name, ">= 15 dB", "no minute recorded");
  const std::vector<double> p =
      testing::window_powers(std::vector<float>(x.begin(), x.begin() + 48000 * 60));
  const std::vector<bool> on = testing::sounding_windows(p);
  double lo = 1e9, hi = -1e9;
  for (size_t i = 0; i < on.size();) {
    size_t j = i;
    while (j < on.size() && on[j]) ++j;
    if (j - i >= 5) {
      double sum = 0;
      for (size_t k = i + 1; k + 1 < j; ++k) sum += p[k];
      const double level = testing::db(sum / double(j - i - 2));
      lo = std::min(lo, level);
      hi = std::max(hi, level);
    }
    i = j + 1;
  }
  report(name, fixed(hi - lo, 1, "dB"), ">= 15 dB", hi - lo >= 15);
}

void measure_callers(const std::vector<float>& x) {
  const std::string name = "recording: callers=5, distinct tones heard at once in a pile-up";
  if (x.size() < 48000 * 10) return report_missing(name, ">= 3", "no recording");
  constexpr size_t kN = 8192;
  size_t most = 0;
  for (size_t i = 0; i + kN <= x.size(); i += kN / 2) {
    const auto p = testing::power_spectrum(x.data() + i, kN);
    most = std::max(most, testing::distinct_tones(p, kN, 200, 1400, 30, 15).size());
  }
  report(name, std::to_string(most), ">= 3", most >= 3);
}

int run(const std::string& bin, const fs::path& source, double seconds) {
  const fs::path folder = fs::temp_directory_path() / ("kv_band_" + std::to_string(::getpid()));
  const fs::path drill = folder / "drill";
  write_pileup_settings(source, folder);
  write_settings(source, drill);
  ::unsetenv("KV_SOUND");
  measure_noise_and_filter(record(bin, drill, "snr=10,bw=500", "A", 40), 10, 500);
  measure_qsb(record(bin, drill, "qsb", "A", 63));
  measure_callers(record(bin, folder, "callers=5,bw=1000", "Q", 40));

  PulseServer server;
  if (!server.ready()) {
    report_missing("band", "", "pulseaudio did not start");
    return 0;
  }
  ::unsetenv("KV_SOUND");  // the default device: the private server
  ::unsetenv("KV_BAND");
  const double clean = pileup_cpu(bin, folder.string(), {}, seconds);
  const double band = pileup_cpu(bin, folder.string(), {"KV_BAND=" + kEverything}, seconds);
  fs::remove_all(folder);
  if (clean < 0) {
    report_missing("cpu kv37 sounding the pile-up, clean tones", "", "simulator not shown");
  } else {
    report("cpu kv37 sounding the pile-up, clean tones", fixed(clean, 2, "%"), "(reference)", true);
  }
  const std::string name = "cpu kv37 sounding the pile-up, KV_BAND=" + kEverything;
  if (band < 0) return report_missing(name, "<= 5 %", "simulator not shown"), 0;
  report(name, fixed(band, 2, "%"), "<= 5 %", band <= 5);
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
                        std::filesystem::absolute(argv[2]), argc > 3 ? std::atof(argv[3]) : 20.0);
}
