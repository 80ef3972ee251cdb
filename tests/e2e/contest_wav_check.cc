// Finds the stations in a WAV recording of a contest run for the contest
// end-to-end test: one line a sending, in order of its start,
//   sending start=S end=S hz=H wpm=W
// Each pitch heard is followed with a 20 ms window; its keying, split where
// it pauses for more than a second, gives the sendings, and the shortest of
// its elements the speed.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "band/band_test_support.h"

namespace {

constexpr size_t kHop = 240, kWindow = 960;  // 5 ms steps, 20 ms window
constexpr double kHopS = double(kHop) / kv::testing::kFs;
constexpr double kPauseS = 1.0;
constexpr double kShortestS = 0.016;  // a dot at 75 WPM

struct Sending {
  double start = 0, end = 0, hz = 0, wpm = 0;
};

// Power at `hz` in each hop: the signal mixed down and averaged twice over
// half the window (a triangle, whose side lobes keep a strong station off
// its neighbours' pitches).
std::vector<double> envelope(const std::vector<float>& x, double hz) {
  const double w = 2 * std::numbers::pi * hz / kv::testing::kFs;
  constexpr size_t kHalf = kWindow / 2;
  std::vector<std::complex<double>> once(x.size());
  std::complex<double> sum = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += double(x[i]) * std::polar(1.0, -w * double(i));
    if (i >= kHalf) sum -= double(x[i - kHalf]) * std::polar(1.0, -w * double(i - kHalf));
    once[i] = sum / double(kHalf);
  }
  std::vector<double> out;
  sum = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += once[i];
    if (i >= kHalf) sum -= once[i - kHalf];
    if (i % kHop == 0) out.push_back(std::norm(sum / double(kHalf)));
  }
  return out;
}

// `floor`: the least power that is a station at all.
std::vector<Sending> sendings_at(const std::vector<double>& e, double hz, double floor) {
  const double peak = std::max(floor, *std::max_element(e.begin(), e.end()));
  std::vector<Sending> out;
  std::vector<double> runs;  // the elements of the sending under way, in seconds
  double run_from = -1, first = 0, last_off = -1e9;
  const auto finish = [&]() {
    if (runs.empty()) return;
    std::sort(runs.begin(), runs.end());
    const double dot = runs[runs.size() / 4];  // about half the elements are dots
    out.push_back({first, last_off, hz, dot > 0 ? 1.2 / dot : 0});
    runs.clear();
  };
  for (size_t k = 0; k <= e.size(); ++k) {
    const double t = double(k) * kHopS;
    const bool on = k < e.size() && e[k] > peak * 0.1;
    if (on && run_from < 0) {
      run_from = t;
    } else if (!on && run_from >= 0) {
      // Shorter than any element: the edge of a stronger station's element
      // spreading over this pitch.
      if (t - run_from >= kShortestS) {
        if (run_from - last_off > kPauseS) {
          finish();
          first = run_from;
        }
        runs.push_back(t - run_from);
        last_off = t;
      }
      run_from = -1;
    }
  }
  finish();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
    return 2;
  }
  const std::vector<float> x = kv::testing::read_wav(argv[1]);
  constexpr size_t kN = 8192;
  if (x.size() < kN) return 0;
  std::vector<double> psd(kN / 2);
  for (size_t i = 0; i + kN <= x.size(); i += kN / 2) {
    const auto p = kv::testing::power_spectrum(x.data() + i, kN);
    for (size_t k = 0; k < psd.size() && k < p.size(); ++k) psd[k] += p[k];
  }
  std::vector<double> pitches = kv::testing::distinct_tones(psd, kN, 200, 1400, 30, 35);
  std::vector<std::vector<double>> envelopes;
  double loudest = 0;
  for (double hz : pitches) {
    envelopes.push_back(envelope(x, hz));
    loudest =
        std::max(loudest, *std::max_element(envelopes.back().begin(), envelopes.back().end()));
  }
  if (std::getenv("KV_WAV_DEBUG"))
    for (size_t i = 0; i < pitches.size(); ++i)
      std::fprintf(stderr, "pitch %.0f peak %g\n", pitches[i],
                   *std::max_element(envelopes[i].begin(), envelopes[i].end()));
  std::vector<Sending> all;
  for (size_t i = 0; i < pitches.size(); ++i)
    for (const Sending& s : sendings_at(envelopes[i], pitches[i], loudest * 3e-5)) all.push_back(s);
  std::sort(all.begin(), all.end(),
            [](const Sending& a, const Sending& b) { return a.start < b.start; });
  for (const Sending& s : all)
    std::printf("sending start=%.2f end=%.2f hz=%.0f wpm=%.1f\n", s.start, s.end, s.hz, s.wpm);
  return 0;
}
