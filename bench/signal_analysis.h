// Measures on 48 kHz recordings of keyed tones: the envelope of a tone, where
// its edges cross half amplitude, its spectrum (Welch-averaged FFT) and the
// share of energy far from the tone, and a least-squares slope.
#pragma once

#include <cstddef>
#include <vector>

namespace kv::bench {

// Amplitude envelope of a tone of `hz`: quadrature demodulation, then
// kEnvelopePasses running means over `window` samples each (a whole number
// of periods cancels the ripple). Delayed by kEnvelopePasses * (window - 1)
// / 2 samples, the same for every input; a symmetric edge keeps its
// half-amplitude point, so rises and falls are delayed alike.
inline constexpr int kEnvelopePasses = 3;
std::vector<double> tone_envelope(const std::vector<float>& s, double hz, size_t window);

struct Edge {
  double at;  // fractional sample where the envelope crosses the level
  bool rising;
};
// Every crossing of `level` by the envelope, in order, linearly interpolated.
std::vector<Edge> level_crossings(const std::vector<double>& envelope, double level);

// Power spectrum of `s` averaged over Hann-windowed segments of `n` samples
// (a power of two) overlapping by half; n / 2 + 1 bins of 48000 / n Hz.
std::vector<double> welch_power(const std::vector<float>& s, size_t n);

// Energy more than `width_hz` from `tone_hz`, over all energy, in dB.
double far_energy_db(const std::vector<double>& power, size_t n, double tone_hz, double width_hz);

// Slope of y over x by least squares (0 with fewer than two points).
double slope(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace kv::bench
