#include "audio/tone_renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "platform/ticks.h"

namespace kv {

namespace {

// Raised-cosine rise over n samples at sample i (0 <= i < n).
double rise(int64_t i, int64_t n) {
  return 0.5 -
         0.5 * std::cos(std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
}

std::atomic<RenderMix*> g_program_mix{nullptr};

}  // namespace

void ToneRenderer::set_program_mix(RenderMix* mix) {
  g_program_mix.store(mix);
}

bool ToneRenderer::program_mix_sounding() {
  RenderMix* mix = g_program_mix.load(std::memory_order_relaxed);
  return mix != nullptr && mix->sounding();
}

int64_t ToneRenderer::submit(const ToneRequest& request) {
  if (request.ticks == 0.0f) {
    // Cut: nothing queued may start, and the sounding tone falls at once.
    while (!queue_.empty() && queue_.back().start >= position_) queue_.pop_back();
    last_end_ = position_;
    if (!queue_.empty() && queue_.back().stop > position_) {
      Element& e = queue_.back();
      if (e.silent) {
        e.stop = position_;
      } else {
        e.cut_at = position_;
        e.stop = std::min(e.stop, position_ + kCutFallSamples);
      }
      last_end_ = e.stop;
    }
    sound_end_ = std::min(sound_end_, last_end_);
    run_broken_ = true;
    return last_end_;
  }
  if (run_broken_ || schedule_.end() <= position_) {
    schedule_.restart(std::max({position_, hold_, last_end_}));
    run_broken_ = false;
  }
  const SampleSpan span = schedule_.append(tick_steps(request.ticks));
  last_end_ = span.end;
  if (span.end > span.start) {
    const int hz = std::clamp(request.hz, 37, 32767);
    const int64_t length = span.end - span.start;
    const bool silent = request.silent || hz > kMaxAudibleHz;
    queue_.push_back(Element{span.start, span.end, span.end, std::min(kEdgeSamples, length / 4),
                             static_cast<double>(hz) / static_cast<double>(kSampleHz), silent});
    if (!silent) sound_end_ = span.end;
  }
  return span.start;
}

double ToneRenderer::gain(const Element& e, int64_t sample) const {
  const int64_t k = sample - e.start;
  const int64_t from_end = e.end - 1 - sample;
  double g = 1.0;
  if (k < e.edge) g = rise(k, e.edge);
  if (from_end < e.edge) g *= rise(from_end, e.edge);
  if (e.cut_at >= 0 && sample >= e.cut_at) g *= 1.0 - rise(sample - e.cut_at, kCutFallSamples);
  return g;
}

void ToneRenderer::render(float* out, size_t frames) {
  const int64_t first = position_;
  render_voice(out, frames);
  if (RenderMix* mix = g_program_mix.load(std::memory_order_acquire)) mix->mix(out, frames, first);
}

void ToneRenderer::render_voice(float* out, size_t frames) {
  size_t i = 0;
  while (i < frames) {
    while (!queue_.empty() && queue_.front().stop <= position_) queue_.pop_front();
    const auto left = static_cast<int64_t>(frames - i);
    if (queue_.empty()) {
      std::fill(out + i, out + frames, 0.0f);
      position_ += left;
      return;
    }
    const Element& e = queue_.front();
    if (e.start > position_) {
      const int64_t n = std::min(left, e.start - position_);
      std::fill(out + i, out + i + n, 0.0f);
      position_ += n;
      i += static_cast<size_t>(n);
      continue;
    }
    const int64_t n = std::min(left, e.stop - position_);
    if (e.silent) {
      std::fill(out + i, out + i + n, 0.0f);
    } else {
      for (int64_t j = 0; j < n; ++j) {
        const double s = std::sin(2.0 * std::numbers::pi * phase_) * gain(e, position_ + j);
        out[i + static_cast<size_t>(j)] = static_cast<float>(kAmplitude * s);
        phase_ += e.step;
        if (phase_ >= 1.0) phase_ -= 1.0;
      }
    }
    position_ += n;
    i += static_cast<size_t>(n);
  }
}

void ToneRenderer::skip_to(int64_t sample) {
  if (sample <= position_) return;
  while (!queue_.empty() && queue_.front().stop <= sample) queue_.pop_front();
  position_ = sample;
}

void ToneRenderer::clear() {
  queue_.clear();
  last_end_ = position_;
  sound_end_ = std::min(sound_end_, position_);
  run_broken_ = true;
}

bool ToneRenderer::audible(const ToneRequest& request) {
  return !request.silent && request.ticks != 0.0f && tick_steps(request.ticks) > 0 &&
         std::clamp(request.hz, 37, 32767) <= kMaxAudibleHz;
}

}  // namespace kv
