/*
 * Paces keys into a program run in process and times each from its read to its first audible
 * sample. The keyboard function and the tone hook share plain variables: a key's read stores the
 * time and arms the wait, and the next sounding request disarms it and polls the output for its
 * start time.
 */
#include "key_latency.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "in_process.h"
#include "platform/real_system.h"
#include "pty_session.h"
#include "report.h"
#include "testing/fake_platform.h"

namespace kv::bench {

using namespace std::chrono_literals;

int64_t output_time(const RealToneOutput& real) {
  for (int i = 0; i < 500; ++i) {
    // Zero means not reported yet, so it can't serve as a time.
    if (const int64_t t = real.last_start_output_ns()) return t;
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

std::vector<double> key_to_sound_latency(RealToneOutput& real, const KeyPacing& pacing,
                                         const std::function<void(Console&)>& program) {
  std::mt19937 rng(pacing.seed);
  std::uniform_int_distribution<int64_t> spread(0, pacing.spread_ns);
  RecordingTone tone(real);
  int sent = 0;
  int64_t next_at = now_ns() + 500'000'000, read_at = 0;
  bool waiting_tone = false;
  std::vector<double> latency_ms;
  FunctionKeyboard keyboard([&](int timeout_ms) -> std::string {
    if (sent >= pacing.keys) return "\x1b";
    const int64_t now = now_ns();
    if (now < next_at) {
      // A real keyboard wakes its reader when the key comes, however long
      // the reader was ready to wait.
      if (timeout_ms != 0) {
        int64_t wait_ns = next_at - now;
        // A negative timeout sleeps until the key is due; with 20 ms and a key 700 ms away, it
        // sleeps 20 ms and returns empty below.
        if (timeout_ms > 0) wait_ns = std::min<int64_t>(wait_ns, timeout_ms * 1'000'000LL);
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
      }
      if (now_ns() < next_at) return "";
    }
    ++sent;
    // Stamped after the sleep, so waking late doesn't count as latency.
    read_at = now_ns();
    waiting_tone = true;
    // With 1.5 s heard and 0.3 s spread, the next key falls due 1.5 to 1.8 s after this read.
    next_at = read_at + pacing.heard_ns + spread(rng);
    return pacing.key;
  });
  tone.after = [&](const ToneRequest& r) {
    // Silent requests leave the wait armed, so a gap before the first tone counts in the latency.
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
  program(console);
  real.drain();
  return latency_ms;
}

void report_latency(const std::string& name, const std::vector<double>& ms, size_t wanted) {
  // An unreported key leaves no entry, so a short list gives no figures.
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

}  // namespace kv::bench
