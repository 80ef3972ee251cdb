// Measurements for the band tests: spectra, levels and tone counts of
// recorded 48 kHz samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "testing/fft.h"

namespace kv::testing {

inline constexpr double kFs = 48000;

// Power spectrum of a Hann-windowed stretch of `n` samples from `from`.
inline std::vector<double> power_spectrum(const float* from, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i)
    a[i] = from[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
  fft(a);
  std::vector<double> p(n / 2);
  for (size_t i = 0; i < n / 2; ++i) p[i] = std::norm(a[i]);
  return p;
}

inline double bin_hz(size_t n) {
  return kFs / double(n);
}

// The -3 dB width of the one hump of an averaged spectrum, after smoothing
// over `smooth` bins each side. The level it is measured from is the median
// of the hump's middle half, not its highest bin, which the spread of a
// measured spectrum would lift.
inline double minus_3db_width_hz(const std::vector<double>& psd, size_t n, int smooth = 4) {
  std::vector<double> s(psd.size());
  for (size_t i = 0; i < psd.size(); ++i) {
    double sum = 0;
    int count = 0;
    for (int k = -smooth; k <= smooth; ++k) {
      const long j = long(i) + k;
      if (j < 0 || j >= long(psd.size())) continue;
      sum += psd[size_t(j)];
      ++count;
    }
    s[i] = sum / count;
  }
  size_t centre = size_t(std::max_element(s.begin(), s.end()) - s.begin());
  double level = s[centre];
  double flo = 0, fhi = 0;
  for (int round = 0; round < 4; ++round) {
    const double half = level / 2;
    size_t lo = centre, hi = centre;
    while (lo > 0 && s[lo] > half) --lo;
    while (hi + 1 < s.size() && s[hi] > half) ++hi;
    // Interpolated crossings.
    flo = double(lo) + (half - s[lo]) / (s[lo + 1] - s[lo]);
    fhi = double(hi - 1) + (s[hi - 1] - half) / (s[hi - 1] - s[hi]);
    centre = size_t((flo + fhi) / 2);
    const size_t quarter = size_t((fhi - flo) / 4);
    std::vector<double> middle(s.begin() + long(centre - quarter),
                               s.begin() + long(centre + quarter + 1));
    std::nth_element(middle.begin(), middle.begin() + long(middle.size() / 2), middle.end());
    level = middle[middle.size() / 2];
  }
  return (fhi - flo) * bin_hz(n);
}

// Tones between low_hz and high_hz: peaks of the spectrum that are the
// highest within `apart_hz` either side (so a keyed tone's spread is one
// tone) and within `range_db` of the strongest.
inline std::vector<double> distinct_tones(const std::vector<double>& psd, size_t n, double low_hz,
                                          double high_hz, double apart_hz, double range_db) {
  const long lo = long(low_hz / bin_hz(n)),
             hi = std::min(long(psd.size()), long(high_hz / bin_hz(n)));
  const long reach = long(apart_hz / bin_hz(n));
  double strongest = 0;
  for (long i = lo; i < hi; ++i) strongest = std::max(strongest, psd[size_t(i)]);
  std::vector<double> tones;
  for (long i = lo; i < hi; ++i) {
    const double v = psd[size_t(i)];
    if (v <= 0 || 10 * std::log10(strongest / v) > range_db) continue;
    bool top = true;
    for (long k = std::max(0L, i - reach); k <= std::min(long(psd.size()) - 1, i + reach) && top;
         ++k)
      if (k != i && psd[size_t(k)] >= v) top = false;
    if (top) tones.push_back(double(i) * bin_hz(n));
  }
  return tones;
}

inline double db(double power_ratio) {
  return 10 * std::log10(power_ratio);
}

// Samples of one of our WAV recordings (mono, 16 bit, 44-byte header).
inline std::vector<float> read_wav(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  std::vector<float> samples;
  for (size_t i = 44; i + 1 < b.size(); i += 2)
    samples.push_back(static_cast<float>(static_cast<int16_t>(b[i] | b[i + 1] << 8)) / 32768.0f);
  return samples;
}

constexpr size_t kWindow = 240;  // 5 ms

inline std::vector<double> window_powers(const std::vector<float>& x) {
  std::vector<double> p;
  for (size_t i = 0; i + kWindow <= x.size(); i += kWindow) {
    double sum = 0;
    for (size_t k = i; k < i + kWindow; ++k) sum += double(x[k]) * x[k];
    p.push_back(sum / kWindow);
  }
  return p;
}

// Windows where a tone sounds (true) and where only the band does, told
// apart by a threshold between the quiet and the loud windows.
inline std::vector<bool> sounding_windows(const std::vector<double>& p) {
  std::vector<double> sorted(p);
  std::sort(sorted.begin(), sorted.end());
  const double quiet = sorted[sorted.size() / 10], loud = sorted[sorted.size() * 9 / 10];
  const double threshold = quiet > 0 ? std::sqrt(quiet * loud) : loud / 100;
  std::vector<bool> on(p.size());
  for (size_t i = 0; i < p.size(); ++i) on[i] = p[i] > threshold;
  return on;
}

// Means over windows whose neighbours are of the same kind (away from edges).
inline void steady_means(const std::vector<double>& p, const std::vector<bool>& on, double& on_mean,
                         double& off_mean) {
  double s_on = 0, s_off = 0;
  size_t n_on = 0, n_off = 0;
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    if (on[i - 1] != on[i] || on[i + 1] != on[i]) continue;
    (on[i] ? s_on : s_off) += p[i];
    ++(on[i] ? n_on : n_off);
  }
  on_mean = n_on ? s_on / double(n_on) : 0;
  off_mean = n_off ? s_off / double(n_off) : 0;
}

}  // namespace kv::testing
