#include "signal_analysis.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "testing/fft.h"

namespace kv::bench {

namespace {
constexpr double kRate = 48000;
}

namespace {

// Running mean over `window` samples ending at each sample.
void box_mean(std::vector<double>& x, size_t window) {
  double sum = 0;
  std::vector<double> in = x;
  for (size_t k = 0; k < x.size(); ++k) {
    sum += in[k];
    if (k >= window) sum -= in[k - window];
    x[k] = sum / static_cast<double>(window);
  }
}

}  // namespace

std::vector<double> tone_envelope(const std::vector<float>& s, double hz, size_t window) {
  std::vector<double> env(s.size(), 0.0);
  if (window == 0 || s.size() < window) return env;
  const double w = 2 * std::numbers::pi * hz / kRate;
  std::vector<double> in(s.size()), qu(s.size());
  for (size_t k = 0; k < s.size(); ++k) {
    const double phase = w * static_cast<double>(k);
    in[k] = s[k] * std::cos(phase);
    qu[k] = s[k] * std::sin(phase);
  }
  // One mean over a whole period cancels the ripple at twice the tone only
  // where the level stays; where it changes, some ripple leaks through and
  // moves a crossing by samples, with the tone's phase. Each further mean
  // takes out what the one before let through.
  for (int pass = 0; pass < kEnvelopePasses; ++pass) {
    box_mean(in, window);
    box_mean(qu, window);
  }
  for (size_t k = 0; k < s.size(); ++k) env[k] = 2 * std::hypot(in[k], qu[k]);
  return env;
}

std::vector<Edge> level_crossings(const std::vector<double>& e, double level) {
  std::vector<Edge> edges;
  for (size_t k = 1; k < e.size(); ++k) {
    const bool was = e[k - 1] >= level, is = e[k] >= level;
    if (was == is) continue;
    const double f = (level - e[k - 1]) / (e[k] - e[k - 1]);
    edges.push_back({static_cast<double>(k - 1) + f, is});
  }
  return edges;
}

std::vector<double> welch_power(const std::vector<float>& s, size_t n) {
  std::vector<double> power(n / 2 + 1, 0.0), window(n);
  for (size_t k = 0; k < n; ++k)
    window[k] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) /
                                     static_cast<double>(n));
  std::vector<std::complex<double>> x(n);
  for (size_t at = 0; at + n <= s.size(); at += n / 2) {
    for (size_t k = 0; k < n; ++k) x[k] = s[at + k] * window[k];
    testing::fft(x);
    for (size_t k = 0; k <= n / 2; ++k) power[k] += std::norm(x[k]);
  }
  return power;
}

double far_energy_db(const std::vector<double>& power, size_t n, double tone_hz, double width_hz) {
  double far = 0, all = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * kRate / static_cast<double>(n);
    all += power[k];
    if (std::fabs(f - tone_hz) > width_hz) far += power[k];
  }
  return 10 * std::log10(far / all);
}

double slope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  if (n < 2) return 0;
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  return sxx > 0 ? sxy / sxx : 0;
}

}  // namespace kv::bench
