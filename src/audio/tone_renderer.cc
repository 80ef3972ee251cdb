#include "audio/tone_renderer.h"

#include <algorithm>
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

constexpr int64_t kHalfEdge = ToneRenderer::kEdgeSamples / 2;

// sin(2 pi x) for x in [0, 1), within 1e-11: a float sample cannot tell it
// from std::sin, at a fraction of its cost (the renderer's inner loop).
double sine_of_cycles(double x) {
  double y = x < 0.5 ? x : x - 1.0;  // [-0.5, 0.5)
  if (y > 0.25) y = 0.5 - y;
  if (y < -0.25) y = -0.5 - y;  // [-0.25, 0.25]: sin is odd about 0 and even about 1/4
  const double r = 2.0 * std::numbers::pi * y;
  const double r2 = r * r;
  // Taylor to r^15: the first term left out is below 7e-12 at pi/2.
  double p = -1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}

}  // namespace

int64_t ToneRenderer::submit(const ToneRequest& request) {
  if (request.ticks == 0.0f) return cut();
  const int hz = std::clamp(request.hz, 37, 32767);
  const bool silent = request.silent || hz > kMaxAudibleHz;
  const uint32_t steps = tick_steps(request.ticks);
  if (run_broken_ || schedule_.end() <= position_) {
    if (steps == 0) return std::max({position_, hold_, last_end_});
    // A run that begins with a tone leaves room for its rise before it.
    schedule_.restart(std::max({position_, hold_, last_end_}) + (silent ? 0 : kHalfEdge));
    run_broken_ = false;
    tone_open_ = false;
  }
  const SampleSpan span = schedule_.append(steps);
  if (span.end == span.start) return span.start;
  latest_ = span;
  latest_audible_ = !silent;
  latest_onset_ = span.start;
  if (silent) {
    if (tone_open_) fit_fall(span.end - tones_.back().end);
  } else {
    int64_t floor = position_;
    if (tone_open_) fit_fall(span.start - tones_.back().end);
    if (!tones_.empty()) floor = std::max(floor, tones_.back().stop);
    const int64_t half_length = (span.end - span.start) / 2;
    Tone t;
    t.start = span.start;
    t.end = span.end;
    t.rise = std::clamp<int64_t>(span.start - floor, 0, std::min(kHalfEdge, half_length));
    t.fall = std::min(kHalfEdge, half_length);  // until the silence after it is known
    t.stop = t.end + t.fall;
    t.step = static_cast<double>(hz) / static_cast<double>(kSampleHz);
    tones_.push_back(t);
    tone_open_ = true;
    latest_onset_ = t.onset();
    sound_end_ = t.stop;
  }
  last_end_ = std::max(span.end, sound_end_);
  return span.start;
}

void ToneRenderer::fit_fall(int64_t silence) {
  Tone& t = tones_.back();
  // Half the silence, so that a tone after it has the other half for its rise.
  const int64_t fall = std::min({kHalfEdge, (t.end - t.start) / 2, silence / 2});
  if (t.cut_at >= 0 || position_ > t.end - std::max(t.fall, fall)) return;
  t.fall = fall;
  t.stop = t.end + fall;
  sound_end_ = t.stop;
}

int64_t ToneRenderer::cut() {
  int64_t silence = std::max(position_, std::min(latest_.start, latest_.end));
  if (latest_audible_ && !tones_.empty()) {
    Tone& t = tones_.back();
    const int64_t at = std::max(position_, t.start);
    if (at < t.end && at < t.stop) {
      t.cut_at = at;
      t.stop = std::min(t.stop, at + kCutFallSamples);
    }
    silence = std::max(position_, t.stop);
    sound_end_ = t.stop;
  } else if (!tones_.empty()) {
    silence = std::max(silence, tones_.back().stop);
  }
  // Nothing of the latest request sounds after this.
  latest_.end = std::max(latest_.start, std::min(latest_.end, silence));
  last_end_ = silence;
  sound_end_ = std::min(sound_end_, last_end_);
  tone_open_ = false;
  run_broken_ = true;
  return last_end_;
}

double ToneRenderer::gain(const Tone& t, int64_t sample) const {
  double g = 1.0;
  if (sample < t.start + t.rise) g = rise(sample - t.onset(), 2 * t.rise);
  if (sample >= t.end - t.fall) g *= rise(t.end + t.fall - 1 - sample, 2 * t.fall);
  if (t.cut_at >= 0 && sample >= t.cut_at) g *= 1.0 - rise(sample - t.cut_at, kCutFallSamples);
  return g;
}

void ToneRenderer::render(float* out, size_t frames) {
  const int64_t first = position_;
  render_voice(out, frames);
  if (mix_) mix_->mix(out, frames, first);
}

void ToneRenderer::render_voice(float* out, size_t frames) {
  while (!tones_.empty() && tones_.front().stop <= position_ - kRewindSamples) tones_.pop_front();
  size_t i = 0, k = 0;
  while (i < frames) {
    while (k < tones_.size() && tones_[k].stop <= position_) ++k;
    const auto left = static_cast<int64_t>(frames - i);
    if (k == tones_.size()) {
      std::fill(out + i, out + frames, 0.0f);
      position_ += left;
      return;
    }
    const Tone& t = tones_[k];
    if (t.onset() > position_) {
      const int64_t n = std::min(left, t.onset() - position_);
      std::fill(out + i, out + i + n, 0.0f);
      position_ += n;
      i += static_cast<size_t>(n);
      continue;
    }
    const int64_t n = std::min(left, t.stop - position_);
    for (int64_t j = 0; j < n; ++j) {
      const double s = sine_of_cycles(phase_) * gain(t, position_ + j);
      out[i + static_cast<size_t>(j)] = static_cast<float>(kAmplitude * s);
      phase_ += t.step;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
    position_ += n;
    i += static_cast<size_t>(n);
  }
}

void ToneRenderer::skip_to(int64_t sample) {
  if (sample <= position_) return;
  while (!tones_.empty() && tones_.front().stop <= sample) tones_.pop_front();
  position_ = sample;
  rewind_floor_ = sample;
}

void ToneRenderer::rewind_to(int64_t sample) {
  sample = std::clamp(sample, rewind_floor(), position_);
  // The phase runs on only while a tone sounds: take back what the samples
  // from `sample` on advanced it.
  for (const Tone& t : tones_) {
    const int64_t from = std::max(sample, t.onset()), to = std::min(position_, t.stop);
    if (to > from) phase_ -= t.step * static_cast<double>(to - from);
  }
  phase_ -= std::floor(phase_);
  position_ = sample;
}

int64_t ToneRenderer::rewind_for(const ToneRequest& request, int64_t from) {
  from = std::clamp(from, rewind_floor(), position_);
  const int64_t end = schedule_.end();
  if (run_broken_ || end <= from) {
    // A new run: it starts at the position, so nothing after `from` that is
    // not silence stays where it was rendered.
    rewind_to(std::max(from, std::min(position_, last_end_)));
    return position_;
  }
  // Following on: the latest tone's fall and the new tone's rise lie within
  // half an edge of the end of the schedule, nothing earlier changes.
  const int64_t changes = end - kHalfEdge;
  if (changes < from && audible(request)) {
    run_broken_ = true;
    tone_open_ = false;
    rewind_to(std::max(from, std::min(position_, last_end_)));
    return position_;
  }
  rewind_to(std::max(from, changes));
  return position_;
}

int64_t ToneRenderer::cut_unheard() {
  while (!tones_.empty() && tones_.back().onset() >= position_) tones_.pop_back();
  if (tones_.empty() || tones_.back().start != latest_.start) latest_audible_ = false;
  if (latest_.start > position_) latest_ = {position_, position_};
  return cut();
}

void ToneRenderer::clear() {
  rewind_floor_ = position_;
  tones_.clear();
  tone_open_ = false;
  last_end_ = position_;
  sound_end_ = std::min(sound_end_, position_);
  run_broken_ = true;
}

bool ToneRenderer::audible(const ToneRequest& request) {
  return !request.silent && request.ticks != 0.0f && tick_steps(request.ticks) > 0 &&
         std::clamp(request.hz, 37, 32767) <= kMaxAudibleHz;
}

}  // namespace kv
