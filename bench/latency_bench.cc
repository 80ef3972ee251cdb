// Latency of keyboard sending on the real audio path: kv39's keyboard
// sending, run in-process at the delivered settings into a private
// PulseAudio null sink, through each output in turn (libpulse, and PortAudio
// through ALSA's PulseAudio plugin); from the moment a key is read to the
// moment its first sample leaves the device, as the output reports its
// output time. Also the device's own latency: a tone asked of an idle output.
//
//   latency_bench SOURCE_DIR [KEYS]   (default 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/real_audio.h"
#include "core/settings_file.h"
#include "key_latency.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "platform/real_files.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "transmit/keyboard_sending.h"
#include "transmit/send_screen.h"
#include "transmit/transmit_menu.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keys "e" ("e" is one dot and a character gap: heard in well under 0.65 s).
std::vector<double> keyboard_sending_latency(RealToneOutput& real, const PracticeSettings& file,
                                             int keys) {
  return key_to_sound_latency(real, {keys, 37, 650'000'000, 120'000'000, "e"},
                              [&](Console& console) {
                                Session s(console, transmission_table());
                                s.settings = file;
                                s.settings.tone_hz = kTransmitToneHz;
                                set_working_speed(s, s.settings.pileup_min_speed);
                                keyboard_sending(s);
                              });
}

// A short tone asked of an output that has been idle a moment.
std::vector<double> idle_output_latency(RealToneOutput& real, int count) {
  std::vector<double> latency_ms;
  std::mt19937 rng(39);
  std::uniform_int_distribution<int> pause_ms(30, 90);
  for (int i = 0; i < count; ++i) {
    real.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(rng)));
    const int64_t asked = now_ns();
    real.sound(ToneRequest{700, 0.3f, false});
    if (const int64_t out = output_time(real))
      latency_ms.push_back(static_cast<double>(out - asked) / 1e6);
  }
  real.drain();
  return latency_ms;
}

int run(const fs::path& source, int keys) {
  const fs::path folder = fs::temp_directory_path() / ("kv_latency_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(source / "data" / "settings.005", folder / settings_file_name(),
                fs::copy_options::overwrite_existing);
  RealFiles disk;
  const PracticeSettings file = load_settings(disk, folder);
  fs::remove_all(folder);

  PulseServer server;
  for (const char* output : {"pulse", "portaudio"}) {
    const std::string which = std::string(" [") + output + "]";
    const std::string name = "latency key read to sound (kv39 keyboard sending)" + which;
    if (!server.ready()) {
      report_missing(name, "<= 8 / 12 ms", "pulseaudio did not start");
      continue;
    }
    std::string notice;
    auto real = open_tone_output(output, notice);
    if (!notice.empty()) {
      report_missing(name, "<= 8 / 12 ms", notice);
      continue;
    }
    real->set_notice([](std::string_view text) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    });
    report_latency(name, keyboard_sending_latency(*real, file, keys), static_cast<size_t>(keys));
    report_latency("latency tone asked of an idle output" + which, idle_output_latency(*real, 100),
                   100);
  }
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR [KEYS]\n", argv[0]);
    return 2;
  }
  return kv::bench::run(argv[1], argc > 2 ? std::atoi(argv[2]) : 200);
}
