// Turns tone requests into 48 kHz mono samples.
//
// Requests are queued back to back on a ToneSchedule; render() produces the
// samples in order. Tones are sine waves whose phase runs on from one tone to
// the next, shaped by a raised-cosine rise and fall of 5 ms centred on the
// tone's boundaries (half before, half after), so that at half amplitude
// every tone and every gap has its exact length. Where a tone or a gap is
// too short for that, the edges beside it are shortened to fit: no two edges
// overlap, and gaps are exact zeros outside the edges. Silent requests, and
// tones too high to hear, are exact zeros. Single-threaded: callers that
// render on an audio thread guard it themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "audio/render_mix.h"
#include "audio/ring_deque.h"
#include "audio/tone_schedule.h"
#include "platform/ports.h"

namespace kv {

class ToneRenderer {
 public:
  // `mix`, when given, is added to the tones by render(); it must outlive
  // the renderer and every renderer moved from it.
  ToneRenderer() = default;
  explicit ToneRenderer(RenderMix* mix) : mix_(mix) {}

  static constexpr int64_t kEdgeSamples = 240;    // 5 ms rise and fall, centred
  static constexpr int64_t kCutFallSamples = 48;  // 1 ms fall when a tone is cut
  static constexpr int kMaxAudibleHz = 20000;     // higher tones would alias
  static constexpr float kAmplitude = 0.5f;

  // Queues `request` behind what is queued, or starts a new run at the
  // current position (not before the hold, and half an edge later when it
  // begins with a tone, for its rise) when the queue has run dry. Returns the
  // sample at which the request starts (its half-amplitude point).
  //
  // A request of exactly 0 ticks cuts instead. The sound in progress, for
  // the caller, is the latest request: everything before it plays whole; the
  // latest request ends as soon as it has started (a tone with a fall of
  // kCutFallSamples). The result is where silence begins, and the next
  // request starts a new run there.
  int64_t submit(const ToneRequest& request);

  // The first sample of sound of the latest request: where its rise begins
  // (before its start), or its start when it is silent.
  int64_t latest_onset() const { return latest_onset_; }

  // Writes the next `frames` samples and advances the position, with the
  // mix added to the tones.
  void render(float* out, size_t frames);
  // The tones alone: for voices that are themselves part of a mix.
  void render_voice(float* out, size_t frames);

  // The mix render() adds, or null for the tones alone.
  RenderMix* mix() const { return mix_; }
  // True while the mix sounds on its own, so an output must keep playing
  // through silence.
  bool mix_sounding() const { return mix_ != nullptr && mix_->sounding(); }

  // Advances to `sample` as render() would, writing nothing: for time that
  // passes where nobody listens (an output paced without a device).
  void skip_to(int64_t sample);

  // Drops everything queued at once, without a fall (the device is gone).
  void clear();

  // Rendering again: an output whose device still holds samples it has not
  // played can have them rendered anew, so that a cut or a new tone takes
  // effect where the listener is rather than a buffer later.
  static constexpr int64_t kRewindSamples = 19200;  // 400 ms
  // The earliest sample rewind_to() can go back to.
  int64_t rewind_floor() const { return std::max(position_ - kRewindSamples, rewind_floor_); }
  // Goes back to `sample` (within [rewind_floor(), position()]) to render
  // from there again: the tones and their phase are as they were there.
  void rewind_to(int64_t sample);
  // A cut as the listener hears it at the current position: a tone begun
  // plays whole, or falls at once if it is the latest request's; what has
  // not begun is dropped. Returns where silence begins.
  int64_t cut_unheard();
  // Goes back to the first sample `request`, submitted next, may change, but
  // not before `from` (the first sample still free to change): a request
  // the program makes a little ahead of the listener, after the renderer has
  // gone further, then falls exactly where it would have had it come in
  // time. A tone whose rise would have to begin before `from` starts a new
  // run there instead, late but whole. Returns the position.
  int64_t rewind_for(const ToneRequest& request, int64_t from);
  // True when an audible request submitted now would start a new run at the
  // current position or later (nothing queued is left to follow).
  bool starts_run() const { return run_broken_ || schedule_.end() <= position_; }
  // The same for a request rendered again from `from` (rewind_for).
  bool run_starts_by(int64_t from) const { return run_broken_ || schedule_.end() <= from; }

  // False for requests that render only zeros: gaps, durations of no steps,
  // cuts, and tones too high to hear.
  static bool audible(const ToneRequest& request);

  // Sound starting a new run waits until `sample` (a pre-roll after opening).
  void hold_until(int64_t sample) { hold_ = sample; }

  int64_t position() const { return position_; }  // next sample render() writes
  int64_t end() const { return last_end_; }       // where all queued sound ends
  bool idle() const { return end() <= position_; }
  // Where the latest audible sound ends; at or before position() once only
  // silence is left to play.
  int64_t sound_end() const { return sound_end_; }

 private:
  struct Tone {
    int64_t start = 0, end = 0;  // samples [start, end) as scheduled: the half-amplitude points
    int64_t rise = 0, fall = 0;  // half lengths of the edges around start and around end
    int64_t stop = 0;            // one past its last sample: end + fall, or earlier when cut
    double step = 0;             // phase advance per sample, in cycles
    int64_t cut_at = -1;         // where the cut fall begins, or -1
    int64_t onset() const { return start - rise; }
  };
  double gain(const Tone& t, int64_t sample) const;
  int64_t cut();
  // Fits the latest tone's fall into the silence that follows it in the run,
  // unless the fall has begun to sound.
  void fit_fall(int64_t silence);

  RenderMix* mix_ = nullptr;
  // Audible tones only, in order, their sounds apart, kept kRewindSamples
  // after they end; allocates only beyond its capacity.
  RingDeque<Tone> tones_;
  ToneSchedule schedule_;
  int64_t position_ = 0;
  int64_t rewind_floor_ = 0;  // what was skipped or cleared is not there to render again
  int64_t hold_ = 0;
  int64_t last_end_ = 0;   // where the latest sound stops, cut or not
  int64_t sound_end_ = 0;  // where the latest audible tone stops
  SampleSpan latest_;      // the latest request that lasts
  bool latest_audible_ = false;
  int64_t latest_onset_ = 0;
  bool tone_open_ = false;   // the latest tone belongs to this run; its fall may yet fit
  bool run_broken_ = false;  // a cut ended the run; the next sound starts anew
  double phase_ = 0;         // in cycles, [0, 1)
};

}  // namespace kv
