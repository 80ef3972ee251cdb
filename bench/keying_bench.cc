// The serial key line's timing. (1) Edge error against the schedule: kv39's
// sounder sends random words through the keying tone output at 12, 30 and
// 99 WPM, on the silent real-time output, with four busy processes beside
// it standing for a build; each key-line change is timed (CLOCK_MONOTONIC,
// as the modem-line ioctl is made) against the time the plan gave it.
// (2) Key line against sidetone on the real audio path: words with pauses
// between them at 20 WPM through the default output into a private PulseAudio null
// sink, recorded from its monitor. Every key-line edge is compared with the
// recorded tone edge (its half-amplitude crossing less the edge shape's own
// offset), the recording placed on CLOCK_MONOTONIC by its first element; and
// with every output time the output reports for the first sample of a
// request (it reports only its latest request: the first element of each
// run, which the keyer anchors on, and the last gap before each pause).
//
//   keying_bench [SECONDS_PER_SPEED]   (default 120)
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/real_audio.h"
#include "audio/tone_renderer.h"
#include "in_process.h"
#include "keying/keying_tone_output.h"
#include "keying/line_keyer.h"
#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "platform/console.h"
#include "platform/real_system.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "signal_analysis.h"
#include "testing/fake_files.h"
#include "testing/fake_platform.h"

namespace kv::bench {
namespace {

int64_t mono_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

class MonoClock : public KeyClock {
 public:
  int64_t now_ns() override { return mono_ns(); }
};

// The key line's log: every change of the key line, planned and made.
class TimedLines : public KeyLines {
 public:
  struct Edge {
    int64_t planned_ns, made_ns;
    bool closed;
  };
  void set(LineState state, int64_t planned_ns) override {
    const int64_t made = mono_ns();
    std::lock_guard lock(mu_);
    if (state.key != key_) edges_.push_back({planned_ns, made, state.key});
    key_ = state.key;
  }
  std::vector<Edge> edges() {
    std::lock_guard lock(mu_);
    return edges_;
  }

 private:
  std::mutex mu_;
  bool key_ = false;
  std::vector<Edge> edges_;
};

// Random words of letters and digits for `seconds`, with now and then a
// pause in which the output runs dry (`pauses`), so runs start afresh.
void send_words(ToneOutput& tone, float wpm, double seconds, bool pauses) {
  testing::FakeDisplay display;
  FunctionKeyboard keyboard([](int) { return std::string(); });
  SystemClock clock;
  testing::FakeLauncher launcher;
  testing::FakeFiles files;
  Platform platform{display, keyboard, tone, clock, launcher, files};
  Console console(platform);
  Session s(console, transmission_table());
  s.settings.tone_hz = 800;
  s.settings.silent_hz = 20000;
  s.settings.char_pause = 3;
  s.settings.word_pause = 5;
  dot_for_speed(s.settings, wpm);
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 rng(14);
  std::uniform_int_distribution<size_t> pick(0, chars.size() - 1), length(2, 6);
  std::uniform_int_distribution<int> pause_ms(20, 400);
  const int64_t end = mono_ns() + static_cast<int64_t>(seconds * 1e9);
  while (mono_ns() < end) {
    for (size_t n = length(rng); n > 0; --n) send_morse_char(s, std::string(1, chars[pick(rng)]));
    if (!pauses) {
      send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    } else {
      // The character gap, which begins where the key line opens, is the
      // output's latest request: its report shows where the run ended.
      tone.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(rng)));
    }
  }
  tone.drain();
}

double abs_ms(int64_t ns) {
  return std::abs(static_cast<double>(ns)) / 1e6;
}

void edge_error(float wpm, double seconds, bool realtime) {
  std::string notice;
  auto silent = open_tone_output("none", notice);
  MonoClock clock;
  TimedLines lines;
  {
    LineKeyer::Options o;
    o.realtime = realtime;
    LineKeyer keyer(lines, clock, o);
    KeyingToneOutput keyed(*silent, keyer);
    send_words(keyed, wpm, seconds, false);
  }
  std::vector<double> error_ms;
  for (const auto& e : lines.edges()) error_ms.push_back(abs_ms(e.made_ns - e.planned_ns));
  const std::string name = "key-line edge error vs schedule, " +
                           std::to_string(static_cast<int>(wpm)) + " WPM, " +
                           std::to_string(error_ms.size()) + " edges beside a load" +
                           (realtime ? "" : ", normal priority");
  if (error_ms.size() < 10) {
    report_missing(name, "median <= 0.1 ms", "too few edges");
    return;
  }
  const double med = median(error_ms), p99 = percentile(error_ms, 99),
               max = *std::max_element(error_ms.begin(), error_ms.end());
  report(name + ": median", fixed(med, 3, "ms"), "<= 0.1 ms", med <= 0.1);
  report(name + ": 99th percentile", fixed(p99, 3, "ms"), "<= 0.5 ms", p99 <= 0.5);
  report(name + ": max", fixed(max, 3, "ms"), "<= 2 ms", max <= 2.0);
}

// Busy processes standing for a build beside the keyer.
std::vector<pid_t> start_load(int n) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i)
    pids.push_back(spawn_child({"/bin/sh", "-c", "while :; do :; done"}, "/dev/null"));
  return pids;
}

// Where the envelope of a rendered element crosses half amplitude, in
// samples from its first sample (rise) and from one past its last (fall).
struct Shape {
  double rise, fall;
};
Shape edge_shape(float wpm) {
  ToneRenderer r;
  const float dot = 20.95f / wpm;
  r.submit(ToneRequest{20000, 2.0f, true});
  const int64_t start = r.submit(ToneRequest{800, dot, false});
  const int64_t end = r.submit(ToneRequest{20000, 2.0f, true});
  std::vector<float> ideal(static_cast<size_t>(r.end() + 4800));
  r.render(ideal.data(), ideal.size());
  const auto edges = level_crossings(tone_envelope(ideal, 800, 60), ToneRenderer::kAmplitude / 2);
  if (edges.size() != 2) return {0, 0};
  return {edges[0].at - static_cast<double>(start), edges[1].at - static_cast<double>(end)};
}

// The key-line edges against the sidetone's edges as recorded from the
// sink's monitor, both on CLOCK_MONOTONIC: the recording is placed on the
// clock by its first element, where the keyer anchored on the output's
// report; every later edge is compared as it was heard.
void recorded_alignment(const std::vector<float>& got, const std::vector<TimedLines::Edge>& edges,
                        const Shape& shape) {
  const std::string after = "key line closes after the sidetone's first sample (recorded): max";
  const std::string apart = "key line and sidetone start apart (recorded): max";
  const std::string ends = "key line opens vs the sidetone's end (recorded): max";
  const auto heard = level_crossings(tone_envelope(got, 800, 60), ToneRenderer::kAmplitude / 2);
  std::vector<double> rises, falls;
  for (const Edge& e : heard) (e.rising ? rises : falls).push_back(e.at);
  std::vector<int64_t> closes, opens;
  for (const auto& e : edges) (e.closed ? closes : opens).push_back(e.made_ns);
  if (rises.size() != closes.size() || falls.size() != opens.size() || closes.size() < 2) {
    const std::string why =
        std::to_string(rises.size()) + " tones heard, " + std::to_string(closes.size()) + " keyed";
    report_missing(after, "<= 2 ms", why);
    report_missing(apart, "<= 2 ms", why);
    return;
  }
  const double x0 = rises[0] - shape.rise;
  auto at_ns = [&](double boundary) {
    return static_cast<double>(closes[0]) + (boundary - x0) * 1e9 / 48000.0;
  };
  std::vector<double> close_ms, close_abs_ms, open_abs_ms;
  for (size_t i = 1; i < closes.size(); ++i) {
    const double e = (static_cast<double>(closes[i]) - at_ns(rises[i] - shape.rise)) / 1e6;
    close_ms.push_back(e);
    close_abs_ms.push_back(std::fabs(e));
  }
  for (size_t i = 0; i < opens.size(); ++i)
    open_abs_ms.push_back(std::fabs(static_cast<double>(opens[i]) - at_ns(falls[i] - shape.fall)) /
                          1e6);
  const double worst_after = *std::max_element(close_ms.begin(), close_ms.end());
  const double worst_apart = *std::max_element(close_abs_ms.begin(), close_abs_ms.end());
  const double worst_end = *std::max_element(open_abs_ms.begin(), open_abs_ms.end());
  const std::string of = " of " + std::to_string(close_ms.size()) + " (median " +
                         fixed(median(close_abs_ms), 3, "ms") + ")";
  report(after + of, fixed(worst_after, 3, "ms"), "<= 2 ms", worst_after <= 2.0);
  report(apart + of, fixed(worst_apart, 3, "ms"), "<= 2 ms", worst_apart <= 2.0);
  report(ends + " of " + std::to_string(open_abs_ms.size()) + " (median " +
             fixed(median(open_abs_ms), 3, "ms") + ")",
         fixed(worst_end, 3, "ms"), "<= 2 ms", worst_end <= 2.0);
}

void sidetone_alignment(double seconds) {
  const std::string after =
      "key line closes after the sidetone's first sample (output's report): max";
  const std::string apart = "key line and sidetone start apart (output's report): max";
  // (An open is checked against the first sample of the gap that follows,
  // which is the element's end only when the output kept the run going.)
  PulseServer server;
  if (!server.ready()) {
    report_missing(after, "<= 2 ms", "pulseaudio did not start");
    report_missing(apart, "<= 2 ms", "pulseaudio did not start");
    return;
  }
  server.start_recording();
  std::string notice;
  auto real = open_tone_output("", notice);
  if (!notice.empty()) {
    report_missing(after, "<= 2 ms", notice);
    report_missing(apart, "<= 2 ms", notice);
    return;
  }
  MonoClock clock;
  TimedLines lines;
  std::vector<int64_t> heard;
  std::atomic<bool> done{false};
  // Every report of a first sample heard, as it comes.
  std::thread watch([&] {
    int64_t last = 0;
    while (!done) {
      const int64_t t = real->last_start_output_ns();
      if (t != 0 && t != last) heard.push_back(t);
      last = t;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  {
    LineKeyer::Options o;
    o.heard = [&real] { return real->last_start_output_ns(); };
    LineKeyer keyer(lines, clock, o);
    KeyingToneOutput keyed(*real, keyer);
    send_words(keyed, 20, seconds, true);
  }
  done = true;
  watch.join();
  real.reset();
  recorded_alignment(server.stop_recording(), lines.edges(), edge_shape(20));
  // Each edge against the report of the request that begins there: the
  // first element of a run (a close) or the gap after its last (an open).
  std::vector<double> close_after_ms, close_apart_ms, open_apart_ms;
  const auto edges = lines.edges();
  for (int64_t h : heard) {
    const TimedLines::Edge* best = nullptr;
    for (const auto& e : edges)
      if (!best || std::abs(e.made_ns - h) < std::abs(best->made_ns - h)) best = &e;
    if (!best || abs_ms(best->made_ns - h) > 10) continue;  // a gap after a gap: no edge
    if (best->closed) {
      close_after_ms.push_back(static_cast<double>(best->made_ns - h) / 1e6);
      close_apart_ms.push_back(abs_ms(best->made_ns - h));
    } else {
      open_apart_ms.push_back(abs_ms(best->made_ns - h));
    }
  }
  const std::string opens = "key line opens vs the sidetone's next gap (output's report): max";
  if (close_after_ms.size() < 5) {
    const std::string why = std::to_string(close_after_ms.size()) + " edges matched";
    report_missing(after, "<= 2 ms", why);
    report_missing(apart, "<= 2 ms", why);
    return;
  }
  const double worst_after = *std::max_element(close_after_ms.begin(), close_after_ms.end());
  const double worst_apart = *std::max_element(close_apart_ms.begin(), close_apart_ms.end());
  report(after + " of " + std::to_string(close_after_ms.size()), fixed(worst_after, 3, "ms"),
         "<= 2 ms", worst_after <= 2.0);
  report(apart + " of " + std::to_string(close_apart_ms.size()) + " (median " +
             fixed(median(close_apart_ms), 3, "ms") + ")",
         fixed(worst_apart, 3, "ms"), "<= 2 ms", worst_apart <= 2.0);
  if (!open_apart_ms.empty()) {
    const double worst = *std::max_element(open_apart_ms.begin(), open_apart_ms.end());
    report(opens + " of " + std::to_string(open_apart_ms.size()) + " (median " +
               fixed(median(open_apart_ms), 3, "ms") + ")",
           fixed(worst, 3, "ms"), "<= 2 ms", worst <= 2.0);
  }
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
  if (std::getenv("KV_BENCH_AUDIO_ONLY")) {
    kv::bench::sidetone_alignment(seconds);
    return 0;
  }
  auto load = kv::bench::start_load(4);
  for (float wpm : {12.0f, 30.0f, 99.0f}) kv::bench::edge_error(wpm, seconds, true);
  // Without the right to a real-time priority, as most users run.
  kv::bench::edge_error(30.0f, seconds / 2, false);
  for (pid_t& pid : load) kv::stop_child(pid, SIGKILL);
  kv::bench::sidetone_alignment(std::min(seconds, 60.0));
  return 0;
}
