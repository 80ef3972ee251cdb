// Timing and key clicks of the real audio path: random groups of the random
// series' characters, sounded by the sounder through each output in turn
// (libpulse, and PortAudio through ALSA's PulseAudio plugin) into a private
// PulseAudio null sink and recorded from its monitor, at 12, 30 and 99 WPM.
// Every tone edge in the recording (its half-amplitude crossing, interpolated)
// is compared directly with its exact time from the tick conversion, after
// aligning the first onset: the edges are centred on the boundaries, so a
// rise and a fall both cross half amplitude at the boundary itself, and any
// keying weight would show as an error of every fall. The 30 WPM recording
// also gives the share of energy more than 500 Hz from the tone.
//
//   audio_timing_bench [SECONDS_PER_SPEED]   (default 120)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/real_audio.h"
#include "audio/tone_renderer.h"
#include "audio/tone_schedule.h"
#include "drills/random_series.h"
#include "in_process.h"
#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "platform/console.h"
#include "platform/real_system.h"
#include "platform/ticks.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"
#include "signal_analysis.h"
#include "testing/fake_platform.h"

namespace kv::bench {
namespace {

constexpr int kToneHz = 800;            // 60 samples a period: the envelope has no ripple
constexpr size_t kEnvelopeWindow = 60;  // one period
constexpr double kSamplesPerMs = 48.0;

// Sounds random groups at `wpm` for about `seconds`; returns every request.
std::vector<ToneRequest> sound_groups(RealToneOutput& real, float wpm, double seconds) {
  RecordingTone tone(real);
  FunctionKeyboard keys([](int) { return std::string(); });
  testing::FakeDisplay display;
  SystemClock clock;
  testing::FakeLauncher launcher;
  testing::FakeFiles files;
  Platform platform{display, keys, tone, clock, launcher, files};
  Console console(platform);
  Session s(console, practice_table());
  s.settings.tone_hz = kToneHz;
  s.settings.silent_hz = 20000;
  s.settings.char_pause = 3;
  s.settings.word_pause = 5;
  s.settings.series_group = "5";  // letters, figures and signs
  dot_for_speed(s.settings, wpm);
  int64_t counts = 0;
  const auto limit = static_cast<int64_t>(seconds * static_cast<double>(kTimerHz));
  float code = 0;
  while (counts < limit) {
    for (int i = 0; i < 5; ++i) {
      draw_series_code(s, code);
      send_morse_char(s, std::string(1, static_cast<char>(code)));
    }
    send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    counts = 0;
    for (const auto& r : tone.requests) counts += steps_to_counts(tick_steps(r.ticks));
  }
  real.drain();
  return tone.requests;
}

struct Timing {
  double median_ms = 0, max_ms = 0, drift_ms = 0;
  size_t edges = 0, missing = 0;
};

Timing measure_timing(const std::vector<float>& got, const std::vector<ToneRequest>& requests) {
  // Exact times of every tone's start and end, in samples from the run's start.
  struct Exact {
    double at;
    bool rising;
  };
  std::vector<Exact> exact;
  int64_t counts = 0;
  for (const auto& r : requests) {
    const int64_t length = steps_to_counts(tick_steps(r.ticks));
    if (!r.silent && length > 0) {
      exact.push_back({static_cast<double>(counts) * 48000.0 / kTimerHz, true});
      exact.push_back({static_cast<double>(counts + length) * 48000.0 / kTimerHz, false});
    }
    counts += length;
  }
  const double level = ToneRenderer::kAmplitude / 2;
  const auto got_edges = level_crossings(tone_envelope(got, kToneHz, kEnvelopeWindow), level);
  Timing t;
  if (got_edges.empty() || exact.empty()) {
    t.missing = exact.size();
    return t;
  }
  // Only where the recording began is unknown (and the envelope's constant
  // delay): the first onset sets both.
  const double offset = got_edges[0].at - exact[0].at;
  std::vector<double> when_s, err_ms, abs_ms;
  size_t g = 0;
  for (size_t k = 0; k < exact.size(); ++k) {
    const double want = exact[k].at + offset;
    while (g < got_edges.size() && got_edges[g].at < want - 5 * kSamplesPerMs) ++g;
    if (g == got_edges.size() || got_edges[g].rising != exact[k].rising ||
        got_edges[g].at > want + 5 * kSamplesPerMs) {
      ++t.missing;
      continue;
    }
    const double e = (got_edges[g].at - want) / kSamplesPerMs;
    when_s.push_back(exact[k].at / 48000.0);
    err_ms.push_back(e);
    abs_ms.push_back(std::fabs(e));
    ++g;
  }
  t.edges = abs_ms.size();
  if (abs_ms.empty()) return t;
  t.median_ms = median(abs_ms);
  t.max_ms = *std::max_element(abs_ms.begin(), abs_ms.end());
  t.drift_ms = slope(when_s, err_ms) * (when_s.back() - when_s.front());
  return t;
}

// The same requests keyed hard (no edges), to show what the measure gives
// for a clicking key.
std::vector<float> hard_keyed(const std::vector<ToneRequest>& requests) {
  std::vector<float> out;
  int64_t counts = 0;
  for (const auto& r : requests) {
    counts += steps_to_counts(tick_steps(r.ticks));
    const auto end = static_cast<size_t>(sample_at_counts(counts));
    for (size_t k = out.size(); k < end; ++k)
      out.push_back(r.silent ? 0.0f
                             : static_cast<float>(ToneRenderer::kAmplitude *
                                                  std::sin(2 * 3.141592653589793 * kToneHz *
                                                           static_cast<double>(k) / 48000.0)));
  }
  return out;
}

// The recording from its first sound to its last.
std::vector<float> sounding_part(const std::vector<float>& got) {
  auto loud = [](float v) { return std::fabs(v) > 1e-4f; };
  auto first = std::find_if(got.begin(), got.end(), loud);
  auto last = std::find_if(got.rbegin(), got.rend(), loud).base();
  return first < last ? std::vector<float>(first, last) : std::vector<float>();
}

int run(double seconds) {
  PulseServer server;
  if (!server.ready()) {
    for (const char* name : {"timing 12 WPM", "timing 30 WPM", "timing 99 WPM", "key clicks"})
      report_missing(name, "", "pulseaudio did not start");
    return 0;
  }
  for (const char* output : {"pulse", "portaudio"})
    for (const float wpm : {12.0f, 30.0f, 99.0f}) {
      const std::string which = std::string(" [") + output + "]";
      const std::string name = "timing " + std::to_string(static_cast<int>(wpm)) + " WPM" + which;
      server.start_recording();
      std::string notice;
      auto real = open_tone_output(output, notice);
      if (!notice.empty()) {
        report_missing(name, "", notice);
        continue;
      }
      const auto requests = sound_groups(*real, wpm, seconds);
      real.reset();
      const auto got = server.stop_recording();
      const Timing t = measure_timing(got, requests);
      const bool whole = t.missing == 0 && t.edges > 0;
      report(name + ": median error (" + std::to_string(t.edges) + " edges, " +
                 std::to_string(t.missing) + " not found)",
             fixed(t.median_ms, 4, "ms"), "<= 0.05 ms", whole && t.median_ms <= 0.05);
      report(name + ": maximum error", fixed(t.max_ms, 4, "ms"), "<= 0.2 ms",
             whole && t.max_ms <= 0.2);
      report(name + ": drift over the run", fixed(t.drift_ms, 4, "ms"), "|drift| <= 0.02 ms",
             whole && std::fabs(t.drift_ms) <= 0.02);
      if (wpm == 30.0f) {
        const size_t n = 4096;
        const double db = far_energy_db(welch_power(sounding_part(got), n), n, kToneHz, 500);
        report("key clicks 30 WPM: energy > 500 Hz from tone" + which, fixed(db, 1, "dB"),
               "<= -55 dB", db <= -55);
        const double hard = far_energy_db(welch_power(hard_keyed(requests), n), n, kToneHz, 500);
        report("key clicks 30 WPM, hard keying (check of the measure)" + which,
               fixed(hard, 1, "dB"), "about -23 dB", std::fabs(hard + 23) <= 5);
      }
    }
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
  return kv::bench::run(seconds);
}
