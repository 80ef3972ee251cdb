#include "audio/real_pulse_output.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/live_key.h"
#include "audio/stream_tone_output.h"

namespace kv {

namespace {

// What we ask of the server: the whole way to the speaker, and how little
// it may ask for at a time. With ADJUST_LATENCY the server gives the sink
// (tlength - 2 minreq) / 2 of it: interactive sound leaves the sink 1 ms,
// which is all a tone written where the server reads waits for, and wakes
// us 67 times a second (12 ms with 5 ms requests: 200). The program runs
// only a lead ahead of the listener in either profile, each request
// written over what the server holds (see StreamToneOutput's following of
// the listener). Scheduled sound asks for far more, so that the server
// wakes us a few times a second. With a band's mix, laid
// again over each request's tones, less: the mix takes what the program
// tells it (a band starting, other callers) only as it renders on, at the
// far end of the buffer, so that comes up to that much late.
struct Buffers {
  pa_usec_t target_latency_us, min_request_us;
  bool operator==(const Buffers&) const = default;
};
constexpr Buffers kInteractive{32000, 15000};
constexpr Buffers kScheduled{300000, 150000};
constexpr Buffers kScheduledMix{60000, 20000};
constexpr pa_usec_t kTargetLatencyUs = kInteractive.target_latency_us;
// A cut or a key's edge is written over what the server holds from this
// far after the sample being played: time for the write to reach the
// server and for the sink to render again what it had taken. A write later
// than that loses the start of its 5 ms rise, which then begins with a
// step: with 2 ms, a few typed tones in ten minutes lost up to 2 ms of it.
// (ALSA sinks never rewind closer than 1.33 ms to what they play either.)
// A cut's 1 ms fall would begin with a step, so a cut leaves more. A typed
// tone after silence takes the tone's margin only as the guess of where
// the server reads (it is written there).
constexpr int64_t kToneMarginUs = 3000, kCutMarginUs = 5000;
// Following the listener, a write carries the whole rest of a large buffer,
// and a sink rewinds that far to take it: more time. A drill's tone after a
// pause loses nothing by starting 8 ms after the listener.
constexpr int64_t kFollowMarginUs = 8000;
constexpr auto kConnectLimit = std::chrono::seconds(2);
constexpr auto kReportLimit = std::chrono::milliseconds(20);
// A stream just made is asked for its timing until it says it plays, this
// many times at most (each a round trip to the server).
constexpr int kFirstTimingAsks = 20;

constexpr StreamToneOutput::Timing kTiming{
    480,  // unused: the program follows the listener, with the lead below
    // A new stream, and a corked one started again, make the sink rewind
    // what it had rendered to mix us in at once; the recording of the first
    // milliseconds can come out twice. Silence there loses nothing.
    2880,  // 60 ms
    480,
    // 20 ms, the program waiting for the listener, so that a request is
    // written over what the server holds well before it starts.
    960,
    // 120 ms before the first tone of a new or restarted stream: a sound
    // server just restarted rewinds that far to mix the new stream in, and
    // would otherwise eat the start of the first tone back.
    5760,
};

const Buffers& buffers(SoundProfile profile, bool mix) {
  if (profile == SoundProfile::interactive) return kInteractive;
  return mix ? kScheduledMix : kScheduled;
}

pa_buffer_attr buffer_attr(const Buffers& b, const pa_sample_spec& spec) {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(b.target_latency_us, &spec));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(b.min_request_us, &spec));
  attr.fragsize = static_cast<uint32_t>(-1);
  return attr;
}

constexpr pa_sample_spec kSpec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(kSampleHz), 1};

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class PulseOutput final : public StreamToneOutput {
 public:
  explicit PulseOutput(RenderMix* mix)
      : StreamToneOutput(kTiming, mix),
        mix_(mix != nullptr),
        rewritten_(ToneRenderer::kRewindSamples) {
    follow_listener(true);
  }
  ~PulseOutput() override { close_stream(true); }

  bool server_answered() const { return server_answered_; }

 private:
  bool open_stream(std::string& error) override;
  void pause_stream() override;
  bool resume_stream(std::string& error) override;
  void close_stream(bool abandon) override;
  std::string stream_trouble() override {
    return broken_.load() ? "el servidor de sonido dejó de sonar" : "";
  }
  double tail_latency_s() override {
    // The server's report lags behind a stream just made: no less than asked.
    const Buffers& b = buffers(profile(), mix_);
    return static_cast<double>(std::max<int64_t>(tail_us_.load(), b.target_latency_us)) / 1e6;
  }
  void apply_profile() override;
  void request_handed_over(bool cut) override;
  void hold_callback() override { pa_threaded_mainloop_lock(loop_); }
  void release_callback() override { pa_threaded_mainloop_unlock(loop_); }
  void live_changed(LiveKey* key) override;
  // Writes the live tone's new edge over what the server holds (lock held).
  void render_live_now();
  // Writes what `render` renders again of the held samples over them, from
  // `margin_us` after the one being played, or where the server reads next
  // when `render` leaves `*where_read` true (lock held).
  template <typename Render>
  void write_over(int64_t margin_us, Render render, const bool* where_read = nullptr);
  static void on_edge(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);

  // Waits, holding the mainloop lock, until `done()` or `limit`, looking
  // every `slice`.
  template <typename Done>
  bool wait_locked(Done done, std::chrono::steady_clock::duration limit = kConnectLimit,
                   std::chrono::steady_clock::duration slice = std::chrono::milliseconds(1));
  void fill(size_t bytes);  // mainloop thread, lock held
  std::string context_error() const { return pa_strerror(pa_context_errno(context_)); }

  // Makes and connects the stream in the profile asked, and forgets it
  // (lock held).
  bool connect_stream(std::string& error);
  void disconnect_stream();
  static void on_context_state(pa_context* c, void* self);
  static void on_stopped(pa_mainloop_api* api, pa_defer_event* e, void* self);
  static void on_stream_state(pa_stream* s, void* self);
  static void on_write(pa_stream* s, size_t bytes, void* self);
  static void on_buffers_set(pa_stream* s, int success, void* self);
  static void on_timing(pa_stream* s, int success, void* self);
  static void on_first_timing(pa_stream* s, int success, void* self);
  void ask_first_timing();  // lock held
  static void on_latency(pa_stream* s, void* self);
  // Takes the server's latest report of its latency as where the listener
  // is (lock held); false when there is none to trust.
  bool refresh_heard();
  // The sample heard at `ns` by the server's latest report; false when
  // there is none.
  bool sample_heard_at(int64_t ns, int64_t& sample) const;
  // Nothing sounds from the sample being played on (lock held).
  bool quiet_from_listener() const;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool server_answered_ = false;
  const bool mix_;
  bool corked_ = false;      // under the mainloop lock
  bool connecting_ = false;  // under the lock: a stream waits to be ready
  SoundProfile asked_ =
      SoundProfile::scheduled;  // the latest profile asked of the server, under the lock
  std::atomic<bool> broken_{false};
  std::atomic<int64_t> latency_us_{static_cast<int64_t>(kTargetLatencyUs)};
  // Under the lock: from a change of sizes until the server has reported in
  // the new ones, or the stream has started again.
  bool buffers_changing_ = false;
  bool timing_asked_ = false;  // under the lock: a report is asked for, not yet in
  // Under the lock: a tone was written where the server reads, and where
  // the listener is waits for the server's next report.
  bool awaiting_report_ = false;
  int timing_asks_left_ = 0;      // under the lock: for a stream just made
  std::vector<float> rewritten_;  // under the lock

  // Watches the live tone's key for edges: the mainloop then writes each
  // over what the server holds.
  LiveKey* watched_ = nullptr;
  pa_io_event* edge_event_ = nullptr;
  void watch(LiveKey* key);  // lock held
  // How long the last sample written takes to leave, as of the last write.
  std::atomic<int64_t> tail_us_{static_cast<int64_t>(kTargetLatencyUs)};
};

void PulseOutput::on_context_state(pa_context* c, void* self) {
  auto* me = static_cast<PulseOutput*>(self);
  const pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) me->broken_ = true;
  pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseOutput::on_stream_state(pa_stream* s, void* self) {
  auto* me = static_cast<PulseOutput*>(self);
  const pa_stream_state_t state = pa_stream_get_state(s);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) me->broken_ = true;
  pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseOutput::on_write(pa_stream*, size_t bytes, void* self) {
  static_cast<PulseOutput*>(self)->fill(bytes);
}

void PulseOutput::fill(size_t bytes) {
  if (corked_ || !stream_) return;
  // An edge keyed since the last buffer goes where the listener is first.
  if (LiveKey* key = live(); key && key->edge_waiting()) render_live_now();

  // Where the first sample written now will leave the server: by its
  // latest report, or after a start, before the first, a guess that no one
  // follows.
  refresh_heard();
  int64_t at = 0, at_ns = 0;
  const bool exact = heard_anchor(at, at_ns);
  int64_t out_ns = exact ? at_ns + (rendered_to() - at) * 1'000'000'000 / kSampleHz
                         : steady_ns() + latency_us_.load(std::memory_order_relaxed) * 1000;
  size_t frames_left = bytes / sizeof(float);
  while (frames_left > 0) {
    void* data = nullptr;
    size_t got = frames_left * sizeof(float);
    if (pa_stream_begin_write(stream_, &data, &got) < 0 || !data) return;
    const size_t frames = std::min(frames_left, got / sizeof(float));
    const bool go_on = render(static_cast<float*>(data), frames, out_ns, exact);
    pa_stream_write(stream_, data, frames * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    frames_left -= frames;
    out_ns += static_cast<int64_t>(frames) * 1'000'000'000 / kSampleHz;
    tail_us_.store((out_ns - steady_ns()) / 1000, std::memory_order_relaxed);
    if (!go_on) {
      // Only silence for a while: the server stops asking, so a waiting
      // program costs nothing; what is buffered is silence, dropped.
      pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
      pa_operation_unref(pa_stream_flush(stream_, nullptr, nullptr));
      corked_ = true;
      // Not inside the stream's own callback: on the loop's next turn.
      pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
      api->defer_new(api, &PulseOutput::on_stopped, this);
      return;
    }
  }
  if (!exact && !timing_asked_ && !buffers_changing_) ask_first_timing();
}

void PulseOutput::ask_first_timing() {
  // A stream just made: libpulse's own first report may come before it
  // plays, its next 10 ms later. Asked for behind what was written, the
  // server says at once (or at a second asking) that it plays, and a key's
  // edge waiting for that sounds.
  if (!stream_ || timing_asks_left_ <= 0) return;
  --timing_asks_left_;
  // None while the stream is not ready: libpulse's own report then comes.
  pa_operation* o = pa_stream_update_timing_info(stream_, &PulseOutput::on_first_timing, this);
  timing_asked_ = o != nullptr;
  if (o) pa_operation_unref(o);
}

template <typename Done>
bool PulseOutput::wait_locked(Done done, std::chrono::steady_clock::duration limit,
                              std::chrono::steady_clock::duration slice) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // The callbacks signal; a server that never answers must not hang us,
    // so the wait is in short slices.
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(slice);
    pa_threaded_mainloop_lock(loop_);
  }
  return true;
}

bool PulseOutput::open_stream(std::string& error) {
  broken_ = false;
  corked_ = false;
  buffers_changing_ = false;
  forget_heard();
  latency_us_ = static_cast<int64_t>(buffers(profile(), mix_).target_latency_us);
  loop_ = pa_threaded_mainloop_new();
  if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
    error = "no se puede iniciar libpulse";
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "kv37");
  if (!context_) {
    pa_threaded_mainloop_unlock(loop_);
    error = "no se puede iniciar libpulse";
    return false;
  }
  pa_context_set_state_callback(context_, &PulseOutput::on_context_state, this);
  bool ready = false;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    ready = wait_locked([&] {
      const pa_context_state_t s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    ready = ready && pa_context_get_state(context_) == PA_CONTEXT_READY;
  }
  if (!ready) {
    error = "no responde el servidor de sonido: " + context_error();
    pa_threaded_mainloop_unlock(loop_);
    return false;
  }
  server_answered_ = true;
  watch(live());

  ready = connect_stream(error);
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

bool PulseOutput::connect_stream(std::string& error) {
  stream_ = pa_stream_new(context_, "CW", &kSpec, nullptr);
  if (!stream_) {
    error = "el servidor de sonido no abre la salida: " + context_error();
    return false;
  }
  pa_stream_set_state_callback(stream_, &PulseOutput::on_stream_state, this);
  pa_stream_set_write_callback(stream_, &PulseOutput::on_write, this);
  pa_stream_set_latency_update_callback(stream_, &PulseOutput::on_latency, this);
  asked_ = profile();
  timing_asked_ = false;  // a report asked of a stream gone never comes
  timing_asks_left_ = kFirstTimingAsks;
  pa_buffer_attr attr = buffer_attr(buffers(asked_, mix_), kSpec);
  // The latency asked for is the whole way to the speaker, the sink's part
  // included; timing updates let the write callback say when a sample will
  // leave, and what is written over the server's buffer land where the
  // listener is. libpulse's own timer asks for them (every 1.5 s even while
  // the stream is corked, which wakes a waiting program: asking for them
  // only while the stream plays, every 1.5 s, put the estimate up to 1 ms
  // late and lost the start of tones written over).
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  connecting_ = true;
  const bool ready =
      pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0 &&
      wait_locked([&] {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
      }) &&
      pa_stream_get_state(stream_) == PA_STREAM_READY;
  connecting_ = false;
  if (!ready) error = "el servidor de sonido no abre la salida: " + context_error();
  // Its first buffer found nothing to play: given up as after any stop.
  if (ready && corked_) disconnect_stream();
  return ready;
}

void PulseOutput::disconnect_stream() {
  awaiting_report_ = false;
  if (!stream_) return;
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseOutput::apply_profile() {
  pa_threaded_mainloop_lock(loop_);
  const bool same = buffers(asked_, mix_) == buffers(profile(), mix_);
  asked_ = profile();
  // The same buffers: nothing to ask of the server, and no held silence to
  // drop (it may be the pre-roll a new stream needs).
  if (same) {
    use_lead(asked_);
  } else if (stream_) {
    // Silence held for larger buffers would only delay the next tone. A
    // new stream in the new sizes drops it: flushed while the server was
    // still changing its sizes, the old stream reported its next tone
    // earlier than it came (by all the server then took to start again).
    const int64_t held =
        std::min<int64_t>(latency_us_.load() * kSampleHz / 1'000'000, rendered_to());
    if (asked_ == SoundProfile::interactive && !corked_ && only_silence_beyond(held)) {
      disconnect_stream();
      dropped_held();
      buffers_changing_ = false;
      latency_us_ = static_cast<int64_t>(buffers(asked_, mix_).target_latency_us);
      use_lead(asked_);
      std::string why;
      if (!connect_stream(why)) broken_ = true;
    } else {
      const pa_buffer_attr attr = buffer_attr(buffers(asked_, mix_), kSpec);
      buffers_changing_ = true;
      // What the server reports of its latency while it changes its buffers
      // (and the sink's) is not followed, nor written over, until it
      // reports in the new sizes.
      pa_operation_unref(
          pa_stream_set_buffer_attr(stream_, &attr, &PulseOutput::on_buffers_set, this));
    }
  }
  pa_threaded_mainloop_unlock(loop_);
}

bool PulseOutput::refresh_heard() {
  pa_usec_t latency = 0;
  int negative = 0;
  // While it changes its buffers the server's report lags behind; the
  // listener is then where the last report puts it.
  if (!stream_ || corked_ || broken_ || buffers_changing_) return false;
  // A report taken before the stream began to play has the listener stand
  // still where it was then.
  const pa_timing_info* info = pa_stream_get_timing_info(stream_);
  if (!info || !info->playing || pa_stream_get_latency(stream_, &latency, &negative) != 0 ||
      negative)
    return false;
  latency_us_.store(static_cast<int64_t>(latency), std::memory_order_relaxed);
  // Everything rendered is written: its first sample not yet rendered
  // leaves after the whole latency.
  publish_heard(rendered_to(), steady_ns() + static_cast<int64_t>(latency) * 1000);
  awaiting_report_ = false;
  return true;
}

bool PulseOutput::sample_heard_at(int64_t ns, int64_t& sample) const {
  int64_t at = 0, at_ns = 0;
  if (!heard_anchor(at, at_ns)) return false;
  sample = at + (ns - at_ns) * kSampleHz / 1'000'000'000;
  return true;
}

bool PulseOutput::quiet_from_listener() const {
  int64_t listener = 0;
  return sample_heard_at(steady_ns(), listener) && only_silence_beyond(rendered_to() - listener);
}

void PulseOutput::on_latency(pa_stream*, void* self) {
  static_cast<PulseOutput*>(self)->refresh_heard();
}

template <typename Render>
void PulseOutput::write_over(int64_t margin_us, Render render, const bool* where_read) {
  if (!stream_ || corked_ || broken_) return;
  refresh_heard();
  // What the server has not played may be written again, from `margin_us`
  // after the sample it plays now.
  const int64_t out_ns = steady_ns() + margin_us * 1000;
  int64_t from = 0;
  if (!sample_heard_at(out_ns, from)) return;
  const int64_t back = rendered_to() - from;
  const size_t n = back > 0 ? render(back, out_ns, rewritten_.data()) : 0;
  if (n == 0) return;
  const auto bytes = static_cast<int64_t>(n * sizeof(float));
  if (where_read && *where_read) {
    pa_stream_write(stream_, rewritten_.data(), static_cast<size_t>(bytes), nullptr, 0,
                    PA_SEEK_RELATIVE_ON_READ);
    awaiting_report_ = true;
  } else {
    pa_stream_write(stream_, rewritten_.data(), static_cast<size_t>(bytes), nullptr, -bytes,
                    PA_SEEK_RELATIVE);
  }
}

void PulseOutput::request_handed_over(bool cut) {
  pa_threaded_mainloop_lock(loop_);
  // Where a tone was written where the server reads, what follows it goes
  // at its place by the server's next report (about a round trip away).
  // A report that does not come holds up one request, not every one.
  wait_locked([this] { return !awaiting_report_ || !stream_ || corked_ || broken_; }, kReportLimit,
              std::chrono::microseconds(100));
  awaiting_report_ = false;
  // A typed tone that starts a run goes where the server reads next: it
  // needs no rewind of the sink, so it comes as soon as the write reaches
  // the server and never loses the start of its rise however late that is.
  // Ours and the server's count of samples then differ by how far off our
  // guess of its place was, until its next report of where it is. Only
  // where all is quiet from the listener on: a tone's end, a band's mix or
  // a key's sidetone there would be moved too, with a seam where it meets
  // what stays.
  const bool interactive = profile() == SoundProfile::interactive;
  bool where_read = interactive && !cut && !mix_ && live() == nullptr && quiet_from_listener();
  int64_t margin = follows_listener() ? kFollowMarginUs : cut ? kCutMarginUs : kToneMarginUs;
  // Interactive sound follows the listener too, but a tone that starts a
  // run is written as close to the listener as the tone's margin allows.
  int64_t tone_from = 0;
  if (follows_listener() && !cut && interactive &&
      sample_heard_at(steady_ns() + kToneMarginUs * 1000, tone_from) &&
      next_starts_run_by(tone_from))
    margin = kToneMarginUs;
  write_over(
      margin,
      [this, &where_read](int64_t back, int64_t out_ns, float* out) {
        return render_again(back, out_ns, out, &where_read);
      },
      &where_read);
  pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::render_live_now() {
  write_over(kToneMarginUs, [this](int64_t back, int64_t out_ns, float* out) {
    return render_live_again(back, out_ns, out);
  });
}

void PulseOutput::on_edge(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
  static_cast<PulseOutput*>(self)->render_live_now();
}

void PulseOutput::watch(LiveKey* key) {
  if (key == watched_) return;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  if (edge_event_) {
    api->io_free(edge_event_);
    edge_event_ = nullptr;
  }
  if (watched_) watched_->notify_edges(false);
  watched_ = nullptr;
  if (!key || key->edge_fd() < 0) return;
  edge_event_ = api->io_new(api, key->edge_fd(), PA_IO_EVENT_INPUT, &PulseOutput::on_edge, this);
  if (!edge_event_) return;
  watched_ = key;
  key->notify_edges(true);
}

void PulseOutput::live_changed(LiveKey* key) {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  watch(key);
  pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::on_buffers_set(pa_stream*, int, void* self) {
  // The server asks for the new request sizes from now on; what it holds
  // and its latency are known again once the stream has started anew.
  auto* me = static_cast<PulseOutput*>(self);
  me->latency_us_.store(static_cast<int64_t>(buffers(me->asked_, me->mix_).target_latency_us));
  me->use_lead(me->asked_);
  if (me->stream_)
    pa_operation_unref(pa_stream_update_timing_info(me->stream_, &PulseOutput::on_timing, self));
}

void PulseOutput::on_timing(pa_stream*, int success, void* self) {
  // Reported in the new sizes: to be followed and written over again.
  if (!success) return;
  auto* me = static_cast<PulseOutput*>(self);
  me->buffers_changing_ = false;
  me->refresh_heard();
}

void PulseOutput::on_first_timing(pa_stream*, int, void* self) {
  auto* me = static_cast<PulseOutput*>(self);
  me->timing_asked_ = false;
  if (!me->refresh_heard()) {
    if (!me->corked_ && !me->buffers_changing_) me->ask_first_timing();
    return;
  }
  if (LiveKey* key = me->live(); key && key->edge_waiting()) me->render_live_now();
}

void PulseOutput::on_stopped(pa_mainloop_api* api, pa_defer_event* e, void* self) {
  api->defer_free(e);
  auto* me = static_cast<PulseOutput*>(self);
  if (me->corked_ && !me->connecting_) me->disconnect_stream();
}

void PulseOutput::pause_stream() {
  // The write callback corked the stream itself; taking the lock waits for
  // a callback still running.
  pa_threaded_mainloop_lock(loop_);
  corked_ = true;
  // Even corked, a stream has libpulse ask the server for its timing every
  // 1.5 s: the stream goes, and a program waiting at a screen wakes for
  // nothing. Interactive sound stops only after long silence (a key's
  // sidetone never), so a new stream for the next key costs little.
  disconnect_stream();
  pa_threaded_mainloop_unlock(loop_);
}

bool PulseOutput::resume_stream(std::string& error) {
  pa_threaded_mainloop_lock(loop_);
  corked_ = false;
  buffers_changing_ = false;  // stopped and flushed: started again in the sizes asked
  bool ok = true;
  if (!stream_) {
    // A new stream: the server asks for its buffer as it connects.
    std::string why;
    ok = connect_stream(why);
  } else {
    pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
    // The server asks again once it has a request's worth of room; the
    // flushed buffer has room now.
    const size_t room = pa_stream_writable_size(stream_);
    if (room != static_cast<size_t>(-1) && room > 0) fill(room);
  }
  ok = ok && !broken_;
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) error = "el servidor de sonido no vuelve a sonar";
  return ok;
}

void PulseOutput::close_stream(bool abandon) {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ && !abandon && !broken_ && !corked_) {
    // What the server holds plays out.
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::microseconds(latency_us_.load()));
    pa_threaded_mainloop_lock(loop_);
  }
  disconnect_stream();
  watch(nullptr);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

}  // namespace

std::unique_ptr<DeviceToneOutput> open_pulse_output(std::string& error, bool& server_answered,
                                                    RenderMix* mix) {
  auto out = std::make_unique<PulseOutput>(mix);
  const bool ok = out->start(error);
  server_answered = out->server_answered();
  if (!ok) return nullptr;
  return out;
}

}  // namespace kv
