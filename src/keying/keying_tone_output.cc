#include "keying/keying_tone_output.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/signal_release.h"
#include "platform/ticks.h"

namespace kv {

namespace {

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Until when what was asked for sounds, about (the output's own latency and
// a margin on top): a stop signal then came in the middle of a sending.
std::atomic<int64_t> g_sounding_until_ns{0};
std::atomic<unsigned> g_stops_while_sending{0};
constexpr int64_t kSoundingMarginNs = 500'000'000;

void note_stop_while_sending() {
  if (monotonic_ns() < g_sounding_until_ns.load() + kSoundingMarginNs)
    g_stops_while_sending.fetch_add(1);
}

}  // namespace

KeyingToneOutput::KeyingToneOutput(ToneOutput& sound, Keyer& keyer,
                                   std::function<void(std::string_view)> notice)
    : sound_(sound),
      keyer_(keyer),
      notice_(std::move(notice)),
      stops_seen_(g_stops_while_sending.load()) {
  add_signal_release(note_stop_while_sending);
  tell();
}

KeyingToneOutput::~KeyingToneOutput() {
  keyer_.release();
}

bool KeyingToneOutput::cut_wanted() {
  if (const unsigned stops = g_stops_while_sending.load(); stops != stops_seen_) {
    stops_seen_ = stops;
    muted_ = true;
    ++noticed_;
  }
  return muted_;
}

unsigned KeyingToneOutput::stops_noticed() {
  cut_wanted();
  return noticed_;
}

void KeyingToneOutput::sound(const ToneRequest& request) {
  if (cut_wanted()) {
    // Stopped in the middle of a sending: the rest of it goes nowhere until
    // the program cuts it, as Escape does.
    if (request.ticks != 0.0f) return;
    muted_ = false;
  }
  if (request.ticks > 0.0f) {
    const int64_t now = monotonic_ns();
    const int64_t ns = steps_to_counts(tick_steps(request.ticks)) * 1'000'000'000 / kTimerHz;
    g_sounding_until_ns.store(std::max(now, g_sounding_until_ns.load()) + ns);
  } else {
    g_sounding_until_ns.store(0);
  }
  if (const float lead = keyer_.lead_ticks_before(request); lead > 0)
    forward(ToneRequest{request.hz, lead, true});
  forward(request);
}

void KeyingToneOutput::forward(const ToneRequest& request) {
  // A cut reaches the key line before the sound: the line opens at once.
  keyer_.sounding(request);
  sound_.sound(request);
  keyer_.sounded(request);
  tell();
}

void KeyingToneOutput::drain() {
  sound_.drain();
  tell();
}

void KeyingToneOutput::release() {
  keyer_.release();
  sound_.release();
}

void KeyingToneOutput::tell() {
  std::string text = keyer_.take_notice();
  if (!text.empty() && notice_) notice_(text);
}

}  // namespace kv
