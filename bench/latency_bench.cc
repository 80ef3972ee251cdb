// Latency of keyboard sending on the real audio path: kv39's keyboard
// sending, run in-process at the delivered settings into a private
// PulseAudio null sink, through each output in turn (libpulse, and PortAudio
// through ALSA's PulseAudio plugin); from the moment a key is read to the
// moment its first sample leaves the device, as the output reports its
// output time. Also the device's own latency: a tone asked of an idle output.
//
//   latency_bench SOURCE_DIR [KEYS]   (default 200)
#include <algorithm>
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
#include "in_process.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "platform/real_files.h"
#include "platform/real_system.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "testing/fake_platform.h"
#include "transmit/keyboard_sending.h"
#include "transmit/send_screen.h"
#include "transmit/transmit_menu.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the output to report when the latest request's first sample left.
int64_t output_time(const RealToneOutput& real) {
  for (int i = 0; i < 500; ++i) {
    if (const int64_t t = real.last_start_output_ns()) return t;
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

// Keys "e" at random moments, each after the previous character has been
// heard; the latency of each from its read to its first sample out.
std::vector<double> keyboard_sending_latency(RealToneOutput& real, const PracticeSettings& file,
                                             int keys) {
  std::mt19937 rng(37);
  std::uniform_int_distribution<int64_t> spread(0, 120'000'000);
  RecordingTone tone(real);
  int sent = 0;
  int64_t next_at = now_ns() + 500'000'000, read_at = 0;
  bool waiting_tone = false;
  std::vector<double> latency_ms;
  FunctionKeyboard keyboard([&](int timeout_ms) -> std::string {
    if (sent >= keys) return "\x1b";
    const int64_t now = now_ns();
    if (now < next_at) {
      // A real keyboard wakes its reader when the key comes, however long
      // the reader was ready to wait.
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
    // "e" is one dot and a character gap: heard in well under 0.65 s.
    next_at = read_at + 650'000'000 + spread(rng);
    return "e";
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
  Session s(console, transmission_table());
  s.settings = file;
  s.settings.tone_hz = kTransmitToneHz;
  set_working_speed(s, s.settings.pileup_min_speed);
  keyboard_sending(s);
  real.drain();
  return latency_ms;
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
