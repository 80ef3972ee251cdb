#include "schedule_drift.h"

#include <algorithm>
#include <cmath>

#include "platform/ticks.h"

namespace kv::bench {

namespace {
constexpr double kRate = 48000;
}

double step_samples() {
  return static_cast<double>(kCountsPerStep) * kRate / static_cast<double>(kTimerHz);
}

ScheduleDrift schedule_drift(const std::vector<GridEdge>& edges, double window,
                             double tolerance_ms) {
  ScheduleDrift out;
  out.edges = edges.size();
  if (edges.empty()) return out;
  const double step = step_samples(), tolerance = tolerance_ms * kRate / 1000;
  const double first = edges.front().at, last = edges.back().at;
  // Each edge's offset from the grid that `track` follows (slowly, so that
  // the half-sample rounding of each edge averages out), and where the
  // grid is taken up again.
  std::vector<double> off(edges.size());
  std::vector<size_t> breaks;
  double track = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    const double x = edges[i].at - first;
    off[i] = x - std::nearbyint((x - track) / step) * step;
    const double d = off[i] - track;
    if (std::fabs(d) > tolerance) {
      breaks.push_back(i);
      track = off[i];
    } else {
      out.max_off_ms = std::max(out.max_off_ms, std::fabs(d) * 1000 / kRate);
      track += d / 16;
    }
  }
  out.discontinuities = breaks.size();
  // Each jump as the edges on either side of it show it, over a few dozen
  // of them: one edge's rounding would leave up to half a sample of it.
  constexpr size_t kSpan = 32;
  std::vector<double> jump_before(edges.size() + 1, 0);  // summed jumps up to edge i
  for (size_t b = 0; b < breaks.size(); ++b) {
    const size_t i = breaks[b];
    const size_t lo = std::max(b ? breaks[b - 1] : 0, i >= kSpan ? i - kSpan : 0);
    const size_t hi = std::min(b + 1 < breaks.size() ? breaks[b + 1] : edges.size(), i + kSpan);
    double before = 0, after = 0;
    for (size_t k = lo; k < i; ++k) before += off[k];
    for (size_t k = i; k < hi; ++k) after += off[k];
    const double mean_after = after / static_cast<double>(hi - i);
    const double mean_before = i > lo ? before / static_cast<double>(i - lo) : mean_after;
    const double jump = mean_after - mean_before;
    out.jumps.push_back({edges[i].at / kRate, jump * 1000 / kRate});
    jump_before[i] = jump;
  }
  double jumps = 0, head = 0, tail = 0, minute = 0;
  size_t head_n = 0, tail_n = 0, minute_n = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    jumps += jump_before[i];
    const double kept = off[i] - jumps;
    minute += kept, ++minute_n;
    if (i + 1 == edges.size() || std::floor((edges[i + 1].at - first) / (60 * kRate)) >
                                     std::floor((edges[i].at - first) / (60 * kRate))) {
      out.minute_means_ms.push_back(minute / static_cast<double>(minute_n) * 1000 / kRate);
      minute = 0, minute_n = 0;
    }
    if (edges[i].at <= first + window) head += kept, ++head_n;
    if (edges[i].at >= last - window) tail += kept, ++tail_n;
  }
  if (head_n && tail_n) {
    out.drift_ms =
        (tail / static_cast<double>(tail_n) - head / static_cast<double>(head_n)) * 1000 / kRate;
  }
  return out;
}

}  // namespace kv::bench
