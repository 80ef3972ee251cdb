#include "keying/line_keyer.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "audio/tone_renderer.h"
#include "platform/signal_release.h"
#include "platform/ticks.h"

namespace kv {

namespace {

constexpr float kSpeedTicks = 20.95f;  // a dot is kSpeedTicks / wpm ticks

int64_t steps_ns(uint32_t steps) {
  return steps_to_counts(steps) * 1'000'000'000 / kTimerHz;
}

// The keying thread wakes as close to its times as the system allows: no
// timer slack, and a real-time priority where the user may have one.
void sharpen_this_thread(bool realtime) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (!realtime) return;
  sched_param p{};
  p.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);  // refused without the right: fine
}

void sleep_until_ns(int64_t t) {
  timespec ts{static_cast<time_t>(t / 1'000'000'000), static_cast<long>(t % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

float ticks_at_least_ns(int64_t ns) {
  for (int c = 0; c < 65535; ++c) {
    const float ticks = static_cast<float>(c) / 22.0f;
    if (steps_ns(tick_steps(ticks)) >= ns) return ticks;
  }
  return 65535.0f / 22.0f;
}

LineKeyer::LineKeyer(KeyLines& lines, KeyClock& clock, Options options)
    : lines_(lines),
      clock_(clock),
      options_(std::move(options)),
      plan_(options_.timing),
      stops_seen_(signal_stops()) {
  if (options_.tail_from_speed) speed(20);
  lines_.set(applied_, clock_.now_ns());
  if (options_.threaded) thread_ = std::thread([this] { loop(); });
}

LineKeyer::~LineKeyer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    apply(plan_.release(), clock_.now_ns());
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LineKeyer::apply(LineState state, int64_t planned_ns) {
  if (state == applied_) return;
  lines_.set(state, planned_ns);
  applied_ = state;
}

bool LineKeyer::catch_stop() {
  const unsigned stops = signal_stops();
  if (stops == stops_seen_) return false;
  // The process was stopped (Ctrl+Z) and the signal lowered the lines:
  // nothing planned before goes out, and the port is told we start afresh.
  stops_seen_ = stops;
  plan_.release();
  applied_ = LineState{};
  lines_.set(applied_, clock_.now_ns());
  return true;
}

void LineKeyer::sounding(const ToneRequest& request) {
  {
    std::lock_guard lock(mu_);
    catch_stop();
    const int64_t now = clock_.now_ns();
    if (request.ticks == 0.0f) {
      catch_up(now - KeyPlan::kCutGraceNs);
      apply(plan_.cut(now), now);
    } else {
      if (!options_.threaded) catch_up(now);
      // Since the latest request went out, the output reports only on it.
      if (options_.heard)
        if (const int64_t heard = options_.heard(); heard != 0)
          plan_.anchor(plan_.last_seq(), heard, kReportToleranceNs);
      plan_.add(request, now, !options_.heard);
    }
  }
  cv_.notify_all();
}

void LineKeyer::sounded(const ToneRequest&) {
  std::unique_lock lock(mu_);
  if (!options_.heard || !plan_.waiting_for_anchor()) return;
  const uint64_t seq = plan_.last_seq();
  const int64_t asked = plan_.waiting_since_ns();
  // Nothing else goes out meanwhile: the report is this request's. The wait
  // is counted in polls, so that it ends on any clock.
  constexpr int64_t kPollNs = 100'000;
  for (int64_t polls = 0;; ++polls) {
    lock.unlock();
    const int64_t heard = options_.heard();
    lock.lock();
    if (heard != 0) {
      plan_.anchor(seq, heard, 0);
      latency_ns_ = std::max<int64_t>(0, heard - asked);
      plan_.set_latency_ns(latency_ns_);
      misses_ = 0;
      break;
    }
    if (polls * kPollNs > kReportWaitNs) {
      plan_.anchor_unreported(latency_ns_);
      if (++misses_ >= kReportMisses) {
        // The output lost its device: it now sounds requests when asked.
        options_.heard = nullptr;
        plan_.set_latency_ns(0);
      }
      break;
    }
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::nanoseconds(kPollNs));
    lock.lock();
  }
  lock.unlock();
  cv_.notify_all();
}

float LineKeyer::lead_ticks_before(const ToneRequest& request) {
  std::lock_guard lock(mu_);
  catch_stop();
  if (!ToneRenderer::audible(request)) return 0;
  if (!options_.threaded) catch_up(clock_.now_ns());
  if (!plan_.needs_lead()) return 0;
  // PTT goes up now, the lead before the element.
  return ticks_at_least_ns(plan_.timing().lead_ns);
}

void LineKeyer::release() {
  std::lock_guard lock(mu_);
  apply(plan_.release(), clock_.now_ns());
}

void LineKeyer::speed(int wpm) {
  if (!options_.tail_from_speed || wpm <= 0) return;
  std::lock_guard lock(mu_);
  plan_.set_tail_ns(7 * steps_ns(tick_steps(kSpeedTicks / static_cast<float>(wpm))));
}

LineState LineKeyer::state() {
  std::lock_guard lock(mu_);
  return applied_;
}

void LineKeyer::run_until(int64_t now_ns) {
  std::lock_guard lock(mu_);
  catch_stop();
  catch_up(now_ns);
}

void LineKeyer::catch_up(int64_t now_ns) {
  for (int64_t t = plan_.next_ns(); t <= now_ns; t = plan_.next_ns()) {
    int64_t planned = t;
    apply(plan_.advance(t, &planned), planned);
  }
}

void LineKeyer::loop() {
  sharpen_this_thread(options_.realtime);
  std::unique_lock lock(mu_);
  while (!stopping_) {
    catch_stop();
    const int64_t now = clock_.now_ns();
    int64_t planned = now;
    apply(plan_.advance(now, &planned), planned);
    const int64_t wake = plan_.next_ns();
    if (wake == KeyPlan::kNever) {
      cv_.wait(lock);
      continue;
    }
    if (wake - now > 2'000'000) {
      // Far off: wait where a new request or a cut can wake us.
      cv_.wait_until(
          lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake - 1'000'000)));
      continue;
    }
    lock.unlock();
    sleep_until_ns(wake);
    lock.lock();
  }
}

}  // namespace kv
