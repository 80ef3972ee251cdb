// A tone output on an audio stream whose callback pulls samples (PortAudio's
// callback, libpulse's write callback). The program's thread hands each
// request to the callback through a lock-free queue and waits on a
// semaphore the callback posts; the callback owns the renderer while the
// stream runs, and takes no lock and allocates nothing.
//
// A device that can write again what it holds may hold far more than the
// program runs ahead: the program then follows the listener
// (follow_listener).
//
// After a while of silence the stream stops, so a waiting program costs no
// callbacks: silent requests are then paced on the clock, and the next
// audible request starts the stream again after a short pre-roll.
#pragma once

#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/device_tone_output.h"
#include "audio/paced_tone_output.h"
#include "audio/spsc_queue.h"
#include "audio/tone_renderer.h"

namespace kv {

class StreamToneOutput : public DeviceToneOutput {
 public:
  struct Timing {
    int64_t lead_samples;      // sound() returns this far before its request starts
    int64_t open_pre_roll;     // silence after opening, samples
    int64_t restart_pre_roll;  // silence after a stop for silence, samples
    // The lead in the scheduled profile (its larger requests), and wherever
    // the program follows the listener.
    int64_t scheduled_lead_samples;
    // Silence before the first sound after a start in the scheduled
    // profile: the stream's first fill takes its whole buffer at once, and
    // must not pass the start of a request the program has yet to make.
    int64_t scheduled_pre_roll;
  };

  ~StreamToneOutput() override;

  // Opens and starts the stream; false, with `error` set for the user, when
  // it would not.
  bool start(std::string& error);

  void sound(const ToneRequest& request) override;
  void sound_each(std::span<const ToneRequest> requests) override;
  void drain() override;
  void release() override;
  void reacquire() override;
  bool failed() const override { return !failure_.empty(); }
  std::string failure() const override { return failure_; }
  int64_t last_start_output_ns() const override { return watch_output_ns_.load(); }
  ToneRenderer take_renderer() override;
  void attach_live(LiveKey* key) override;
  // Starts with the scheduled profile; the stream takes a new one at once
  // where it can, else when it next starts.
  void use_profile(SoundProfile profile) override;

 protected:
  // `mix` is added to the tones (see ToneRenderer), or null.
  StreamToneOutput(Timing timing, RenderMix* mix);

  // The stream, as the derived class drives it. All of these are called on
  // the program's thread only.
  // Opens and starts it; render() is called from then on.
  virtual bool open_stream(std::string& error) = 0;
  // After render() returned false: render() is not called once this returns.
  virtual void pause_stream() = 0;
  // Starts a paused stream again.
  virtual bool resume_stream(std::string& error) = 0;
  // Ends it, playing out what it holds unless `abandon`; render() is not
  // called once this returns. Called again after that, does nothing. The
  // derived destructor calls it.
  virtual void close_stream(bool abandon) = 0;
  // Why a running stream stopped playing by itself, or empty.
  virtual std::string stream_trouble() = 0;
  // How long the last rendered sample takes to leave the device.
  virtual double tail_latency_s() = 0;

  // On the audio thread: takes the requests handed over, writes the next
  // `frames` samples, of which the first leaves the device at
  // `first_out_ns` on the steady clock (`exact`: by a fresh report of the
  // device, which the program may then follow). False once only silence has
  // been left long enough to stop; the samples are then zeros until resumed.
  bool render(float* out, size_t frames, int64_t first_out_ns, bool exact = true);

  // On the audio thread, or wherever the derived class keeps it from
  // running: renders again the last `back` samples rendered, which the
  // device has yet to play (the first of them leaves at `first_out_ns`),
  // when a request handed over since the last render() would have them
  // change: a cut (as the listener hears it there) or a tone after silence
  // (which then starts there, not a buffer later); while following the
  // listener (below), any request, which then falls where the schedule
  // puts it. Writes the last samples rendered again to `out` (room for
  // ToneRenderer::kRewindSamples) and returns how many; 0 when none change,
  // the requests then taken as render() takes them (while following, taken
  // now). A mix is laid again over the new tones as it was over the old;
  // where it cannot be (RenderMix::can_mix_again) nothing is rendered again.
  // `where_read` true: a device that can put a tone starting a run where it
  // reads next, rather than at `first_out_ns`, will; set to whether this is
  // such a tone. The listener and the tone's time are then known from the
  // device's next report.
  size_t render_again(int64_t back, int64_t first_out_ns, float* out, bool* where_read = nullptr);
  // The same for the live tone: when an edge was keyed since the last
  // render(), renders the last `back` samples again with it (the rest of
  // the sound as it was). 0 when there is no edge, or the tone changed
  // within them (the edge then waits for render()).
  size_t render_live_again(int64_t back, int64_t first_out_ns, float* out);
  // Whether the first request handed over and not taken is a tone that
  // would start a run, rendered again from `from` (the callback held).
  bool next_starts_run_by(int64_t from);
  // The live tone in use, or null (any thread).
  LiveKey* live() const { return live_.load(std::memory_order_acquire); }
  // The live tone changed (program thread, the stream's callback excluded).
  virtual void live_changed(LiveKey* /*key*/) {}

  // A device whose held samples can be written again (render_again) may
  // hold far more than the program runs ahead: the program then waits for
  // the listener, by the device's own report of when samples leave, not for
  // the renderer, and every request is written over what the device holds
  // at its place in the schedule. So the device's buffers can be large
  // while the screens and keys stay with what is heard.
  void follow_listener(bool on) {
    can_follow_ = on;
    use_lead(profile_);
  }
  bool follows_listener() const { return follows_.load(std::memory_order_acquire); }
  // Where the listener is, by the device's latest report: sample `sample`
  // leaves at `ns` (CLOCK_MONOTONIC). Set with the renderer's exclusion
  // held; any thread reads it. A stream that stops forgets it.
  void publish_heard(int64_t sample, int64_t ns);
  bool heard_anchor(int64_t& sample, int64_t& ns) const;
  void forget_heard() { heard_known_.store(false, std::memory_order_release); }
  // The next sample render() writes (with the renderer's exclusion held).
  int64_t rendered_to() const { return renderer_.position(); }

  // Whether the stream asked to stop for silence (for the derived class).
  bool stopping_for_silence() const { return idle_stopped_.load(std::memory_order_acquire); }

  // The profile the stream is to play in (program thread).
  SoundProfile profile() const { return profile_; }
  // A request was just handed over that may change what the device holds,
  // a cut or a tone (program thread): a stream that can write over what it
  // has not played yet calls render_again() at once.
  virtual void request_handed_over(bool /*cut*/) {}
  // Keeps the stream's callback from running, and lets it run again
  // (recursive; program thread). While following the listener a request
  // is handed over under it, so that the callback never takes one to place
  // it behind the silence rendered ahead.
  virtual void hold_callback() {}
  virtual void release_callback() {}
  // The profile changed while the stream is open (program thread). The
  // stream calls use_lead() once its buffers fit the new profile.
  virtual void apply_profile() = 0;
  // True while nothing audible is left to play beyond what the device holds
  // for `held_samples` (with the renderer's owner's exclusion held).
  bool only_silence_beyond(int64_t held_samples) const {
    return renderer_.sound_end() <= renderer_.position() - held_samples &&
           !renderer_.mix_sounding();
  }

  // The device dropped what it held and starts again from the next sample
  // written (with the renderer's owner's exclusion held): the next tone
  // waits the pre-roll of a restart.
  void dropped_held() {
    renderer_.hold_until(renderer_.position() + pre_roll(timing_.restart_pre_roll));
    forget_heard();
  }

  // The lead the stream's buffers need from now on; any thread.
  void use_lead(SoundProfile p);

 private:
  // Waits until `done()` holds, the callback stopped for silence, or the
  // stream failed (false: failure_ is set and the stream closed).
  // `position` and `processed` say what `done()` waits for, so that the
  // callback wakes this thread only then.
  template <typename Done>
  bool await(int64_t position, uint64_t processed, Done done);
  bool healthy();
  bool wait_until(int64_t sample);
  // Waits until the listener reaches `sample`, by the latest report of when
  // a sample leaves; as wait_until() when there is none (`followed` false).
  bool wait_heard(int64_t sample, bool* followed = nullptr);
  void settle();
  bool restart();
  int64_t submit_here(const ToneRequest& request);  // while no callback runs
  // Hands `requests` to the callback; false once the output failed.
  bool hand_over(std::span<const ToneRequest> requests);
  // After a hand-over: returns when the last request's turn comes (a lead
  // before it), the stream started again if it had stopped meanwhile.
  void wait_turn(bool audible);
  // Takes what was handed over into the renderer; how many requests.
  uint64_t take_requests();
  // Keeps what was rendered (either may be null): all but the live tone
  // (the tones alone when there is no mix), and what was heard.
  void keep(const float* base, const float* heard, int64_t first, size_t frames);
  void publish();
  void wake(bool stopping);

  const Timing timing_;
  SoundProfile profile_ = SoundProfile::scheduled;
  std::atomic<int64_t> lead_;
  bool can_follow_ = false;
  std::atomic<bool> follows_{false};
  std::atomic<uint32_t> heard_seq_{0};  // odd while being written
  std::atomic<int64_t> heard_sample_{0}, heard_ns_{0};
  std::atomic<bool> heard_known_{false};
  std::atomic<int64_t> idle_stop_samples_{0};  // silence after which the stream stops
  int64_t started_at_ = 0;                     // where the stream last started, set before it runs
  // On the audio thread: the silence, since `quiet_since`, that stops it.
  int64_t idle_stop_after(int64_t quiet_since, const LiveKey* live) const;
  int64_t live_until_ = 0;  // the live tone last sounded here (audio thread)
  // The silence after a start, as the profile needs it.
  int64_t pre_roll(int64_t interactive) const {
    return profile_ == SoundProfile::interactive
               ? interactive
               : std::max(interactive, timing_.scheduled_pre_roll);
  }
  bool released_ = false;
  std::string failure_;

  ToneRenderer renderer_;  // the callback's while the stream runs
  // The last samples rendered by sample number modulo their size, to render
  // them again: all but the live tone (without a mix, the tones alone), and
  // what was heard.
  static constexpr size_t kKept = 32768;  // more than ToneRenderer::kRewindSamples
  std::vector<float> kept_base_, kept_heard_;
  static constexpr size_t kQueued = 16;  // at most handed over at once
  SpscQueue<ToneRequest, kQueued> requests_;
  uint64_t pushed_ = 0;  // requests handed over, program thread only
  std::atomic<uint64_t> processed_{0};
  std::atomic<int64_t> last_start_{0};  // where the latest processed request starts
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> end_{0};
  std::atomic<int64_t> last_callback_ns_{0};
  std::atomic<bool> idle_stopped_{false};
  int64_t idle_stopped_ns_ = 0;  // written before idle_stopped_ is set
  int64_t watch_start_ = -1;     // the latest request's first sample, with the renderer
  std::atomic<int64_t> watch_output_ns_{0};

  std::atomic<bool> waiting_{false};
  std::atomic<int64_t> want_position_{0};
  std::atomic<uint64_t> want_processed_{0};
  sem_t wake_;

  std::atomic<LiveKey*> live_{nullptr};  // read by the callback
  // The audio thread, as the callback last saw it, and the one made
  // real-time (PortAudio starts a new thread each time the stream starts).
  std::atomic<pid_t> audio_thread_{0};
  pid_t realtime_thread_ = 0;
  void promote_audio_thread();

  SteadyPaceClock clock_;
  std::optional<PacedToneOutput> paced_;  // holds the queue while stopped
};

}  // namespace kv
