// Turns tone requests into 48 kHz mono samples.
//
// Requests are queued back to back on a ToneSchedule; render() produces the
// samples in order. Tones are sine waves whose phase runs on from one tone to
// the next, shaped by a raised-cosine rise and fall placed inside the tone
// (about 5 ms, a quarter of the tone when that is shorter), so each tone's
// energy stays within its duration and no boundary steps. Silent requests,
// and tones too high to hear, are exact zeros. Single-threaded: callers that
// render on an audio thread guard it themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/ports.h"
#include "audio/render_mix.h"
#include "audio/tone_schedule.h"

namespace kv {

class ToneRenderer {
 public:
  static constexpr int64_t kEdgeSamples = 240;    // 5 ms rise and fall
  static constexpr int64_t kCutFallSamples = 48;  // 1 ms fall when a tone is cut
  static constexpr int kMaxAudibleHz = 20000;     // higher tones would alias
  static constexpr float kAmplitude = 0.5f;

  // Queues `request` behind what is queued, or starts a new run at the
  // current position (not before the hold) when the queue has run dry.
  // Returns the sample at which the request starts. A request of exactly 0
  // ticks cuts instead: the sounding tone falls within kCutFallSamples and
  // everything queued is dropped; the result is where silence begins.
  int64_t submit(const ToneRequest& request);

  // Writes the next `frames` samples and advances the position, with the
  // program's mix (see set_program_mix) added to the tones.
  void render(float* out, size_t frames);
  // The tones alone: for voices that are themselves part of a mix.
  void render_voice(float* out, size_t frames);

  // A layer every renderer's render() adds from then on, or null for the
  // tones alone. Set by a program's main before it opens its output; the
  // layer must outlive every output.
  static void set_program_mix(RenderMix* mix);
  // True while the program's mix sounds on its own, so an output must keep
  // playing through silence.
  static bool program_mix_sounding();

  // Advances to `sample` as render() would, writing nothing: for time that
  // passes where nobody listens (an output paced without a device).
  void skip_to(int64_t sample);

  // Drops everything queued at once, without a fall (the device is gone).
  void clear();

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
  struct Element {
    int64_t start, end;  // samples [start, end) as scheduled
    int64_t stop;        // where it really ends: end, or earlier when cut
    int64_t edge;        // rise and fall length
    double step;         // phase advance per sample, in cycles
    bool silent;
    int64_t cut_at = -1;  // where the cut fall begins, or -1
  };
  double gain(const Element& e, int64_t sample) const;

  std::deque<Element> queue_;
  ToneSchedule schedule_;
  int64_t position_ = 0;
  int64_t hold_ = 0;
  int64_t last_end_ = 0;     // where the latest sound stops, cut or not
  int64_t sound_end_ = 0;    // where the latest audible element stops
  bool run_broken_ = false;  // a cut ended the run; the next sound starts anew
  double phase_ = 0;         // in cycles, [0, 1)
};

}  // namespace kv
