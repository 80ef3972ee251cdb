#include "keying/keying_tone_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "audio/tone_renderer.h"
#include "audio/tone_schedule.h"
#include "core/session.h"
#include "keying/line_keyer.h"
#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "platform/signal_release.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

using testing::ms;
using testing::seconds;
using testing::tick_counts;
using testing::VirtualClock;

int64_t counts_ns(int64_t counts) {
  return counts * 1'000'000'000 / kTimerHz;
}
int64_t samples_ns(int64_t samples) {
  return (samples * 1'000'000'000 + kSampleHz / 2) / kSampleHz;
}

class VirtualKeyClock : public KeyClock {
 public:
  explicit VirtualKeyClock(VirtualClock& c) : clock_(c) {}
  int64_t now_ns() override { return counts_ns(clock_.now()); }

 private:
  VirtualClock& clock_;
};

struct Change {
  int64_t at_ns;
  LineState state;
  bool operator==(const Change&) const = default;
};

class RecordedLines : public KeyLines {
 public:
  void set(LineState state, int64_t planned_ns) override { changes.push_back({planned_ns, state}); }
  std::vector<Change> changes;
};

// The time each request was asked for, beside the fake's record of when it started.
class CallTimes : public ToneOutput {
 public:
  CallTimes(ToneOutput& out, VirtualClock& clock) : out_(out), clock_(clock) {}
  void sound(const ToneRequest& r) override {
    asked.push_back(clock_.now());
    out_.sound(r);
  }
  void drain() override { out_.drain(); }
  void release() override { out_.release(); }
  void reacquire() override { out_.reacquire(); }
  std::vector<int64_t> asked;

 private:
  ToneOutput& out_;
  VirtualClock& clock_;
};

struct Period {
  int64_t close_ns, open_ns;
  bool operator==(const Period&) const = default;
};

std::string show(const std::vector<Period>& ps) {
  std::ostringstream out;
  for (const Period& p : ps) out << "[" << p.close_ns << "," << p.open_ns << ") ";
  return out.str();
}

// What the sound's schedule says the key line must do: every audible tone one
// closed period, from its first sample to one past its last, on runs that
// begin where the output had played everything asked before (or after a
// cut), counted in samples from the run's first.
std::vector<Period> schedule_periods(const std::vector<testing::RecordedTone>& tones,
                                     const std::vector<int64_t>& asked) {
  std::vector<Period> out;
  int64_t run_start = -1, end = 0;
  for (size_t i = 0; i < tones.size(); ++i) {
    const auto& t = tones[i];
    if (t.request.ticks == 0.0f) {
      // The output cuts on a sample: an element that would start within
      // one sample of the cut is not heard.
      const int64_t cut = counts_ns(t.start);
      if (!out.empty() && out.back().open_ns > cut) out.back().open_ns = cut;
      if (!out.empty() && out.back().open_ns <= out.back().close_ns + samples_ns(1)) out.pop_back();
      run_start = -1;
      end = t.start;
      continue;
    }
    if (run_start < 0 || counts_ns(asked[i]) + samples_ns(1) >= counts_ns(end)) run_start = t.start;
    const int64_t from = t.start - run_start, to = from + tick_counts(t.request.ticks);
    const int64_t close = samples_ns(sample_at_counts(from)),
                  open = samples_ns(sample_at_counts(to));
    if (ToneRenderer::audible(t.request) && open > close)
      out.push_back({counts_ns(run_start) + close, counts_ns(run_start) + open});
    end = t.start + tick_counts(t.request.ticks);
  }
  return out;
}

std::vector<Period> keyed_periods(const std::vector<Change>& changes) {
  std::vector<Period> out;
  bool closed = false;
  for (const Change& c : changes) {
    if (c.state.key && !closed) out.push_back({c.at_ns, -1});
    if (!c.state.key && closed) out.back().open_ns = c.at_ns;
    closed = c.state.key;
  }
  return out;
}

// kv39 on the fake platform, keying a line through the decorator: tones of
// 500 Hz at `wpm`, the keyer's options made once the platform is there.
struct KeyedRig : ::testing::Test {
  KeyedRig(float wpm, const std::function<LineKeyer::Options(KeyedRig&)>& options)
      : keyer(lines, key_clock, options(*this)) {
    s.settings.tone_hz = 500;
    s.settings.silent_hz = 20000;
    s.settings.char_pause = 3;
    s.settings.word_pause = 5;
    dot_for_speed(s.settings, wpm);
  }
  // Lets everything planned happen.
  void finish() {
    fake.tone.drain();
    keyer.run_until(KeyPlan::kNever - 1);
  }

  testing::FakePlatform fake;
  CallTimes calls{fake.tone, fake.clock};
  VirtualKeyClock key_clock{fake.clock};
  RecordedLines lines;
  LineKeyer keyer;
  KeyingToneOutput out{calls, keyer};
  Platform platform{fake.display, fake.keyboard, out, fake.wall, fake.launcher, fake.files};
  Console console{platform};
  Session s{console, transmission_table()};
};

struct KeyedSending : KeyedRig {
  explicit KeyedSending(KeyPlan::Timing timing = {})
      : KeyedRig(20, [timing](KeyedRig&) {
          LineKeyer::Options o;
          o.timing = timing;
          o.tail_from_speed = false;
          o.threaded = false;
          return o;
        }) {}
  void send(const std::string& text) {
    for (char c : text) send_morse_char(s, std::string(1, c));
  }
  std::vector<Period> want() const { return schedule_periods(fake.tone.tones, calls.asked); }
  std::vector<Period> got() const { return keyed_periods(lines.changes); }
};

struct SpeedCase {
  const char* text;
  float wpm;
  float char_pause;
};

class KeyedText : public KeyedSending, public ::testing::WithParamInterface<SpeedCase> {};

// Given text at a speed, the key line is closed for exactly the samples of
// every element the sidetone sounds and open for every gap.
TEST_P(KeyedText, PeriodsAreTheToneSchedule) {
  dot_for_speed(s.settings, GetParam().wpm);
  s.settings.char_pause = GetParam().char_pause;
  send(GetParam().text);
  finish();
  const auto want_periods = want();
  EXPECT_FALSE(want_periods.empty());
  EXPECT_EQ(got(), want_periods) << "got  " << show(got()) << "\nwant " << show(want_periods);
  EXPECT_FALSE(keyer.state().key);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyedText,
                         ::testing::Values(SpeedCase{"E", 20, 3}, SpeedCase{"PARIS", 12, 3},
                                           SpeedCase{"CQ DE EA4XYZ", 30, 3},
                                           SpeedCase{"0!%$u(", 99, 3}, SpeedCase{"H5", 4, 3},
                                           SpeedCase{"SOS", 25, 0}, SpeedCase{"TEST", 18, 1.5f}));

// char_pause 0: the character gap is a cut, the last element of each
// character is cut as soon as it has started, and the key line never keys it.
TEST_F(KeyedSending, CharPauseZeroCutsTheLastElement) {
  s.settings.char_pause = 0;
  send("AN");
  finish();
  EXPECT_EQ(got(), want());
  EXPECT_EQ(got().size(), 2u) << show(got());  // the dot of A and the dash of N
}

// Escape in the middle of a dash: the key line opens at the cut, nothing
// queued behind it is keyed, and what is sent afterwards keys normally.
TEST_F(KeyedSending, CutOpensTheLineAtOnce) {
  send("E");
  out.sound(ToneRequest{500, s.settings.dash_ticks, false});
  const int64_t dash_start = fake.clock.now();
  keyer.run_until(counts_ns(fake.clock.now()));
  fake.clock.advance(tick_counts(s.settings.dash_ticks) / 2);
  keyer.run_until(counts_ns(fake.clock.now()));
  ASSERT_TRUE(keyer.state().key);
  out.sound(ToneRequest{500, 0.0f, false});
  EXPECT_FALSE(keyer.state().key);
  EXPECT_EQ(lines.changes.back().at_ns,
            counts_ns(dash_start + tick_counts(s.settings.dash_ticks) / 2));
  fake.clock.advance(seconds(1));
  send("E");
  finish();
  EXPECT_EQ(got(), want()) << "got  " << show(got()) << "\nwant " << show(want());
}

// The bell waits for the sound to end; the key line is not disturbed.
TEST_F(KeyedSending, BellBetweenCharacters) {
  send("T");
  console.bell();
  send("T");
  finish();
  EXPECT_EQ(fake.display.bells, 1);
  EXPECT_EQ(got(), want());
  EXPECT_EQ(got().size(), 2u);
}

// Releasing (Escape out, S, an error) leaves both lines off at once.
TEST_F(KeyedSending, ReleaseOpensEverything) {
  out.sound(ToneRequest{500, s.settings.dash_ticks, false});
  keyer.run_until(counts_ns(fake.clock.now()));
  ASSERT_TRUE(keyer.state().key);
  out.release();
  EXPECT_EQ(keyer.state(), LineState{});
  EXPECT_EQ(lines.changes.back().at_ns, counts_ns(fake.clock.now()));
}

// Ctrl+Z in the middle of a sending: what the stop signal's handler does,
// then the program goes on. Nothing planned before the stop is keyed, the
// rest of the sending goes nowhere until the program cuts it, and keying
// goes on after the cut.
TEST_F(KeyedSending, StopInTheMiddleDropsTheRestUntilTheCut) {
  send("T");
  keyer.run_until(counts_ns(fake.clock.now()));
  ASSERT_TRUE(keyer.state().key);
  const size_t closings = got().size();
  count_signal_stop();
  run_signal_releases();
  EXPECT_TRUE(out.cut_wanted());
  send("TEST");
  finish();
  EXPECT_EQ(keyer.state(), LineState{});
  EXPECT_EQ(got().size(), closings);
  console.cut_sound();
  EXPECT_FALSE(out.cut_wanted());
  send("E");
  finish();
  EXPECT_EQ(got().size(), closings + 1);
  EXPECT_EQ(keyer.state(), LineState{});
}

// An output that reports when each request is heard, 25 ms after it starts
// (its latency), and one that never reports.
struct KeyedWithReports : KeyedRig {
  static constexpr int64_t kLatencyNs = 25'000'000;
  explicit KeyedWithReports(bool reports = true)
      : KeyedRig(25, [reports](KeyedRig& rig) {
          LineKeyer::Options o;
          o.tail_from_speed = false;
          o.threaded = false;
          // The report is that of the latest request, once it has started.
          o.heard = [&rig, reports]() -> int64_t {
            if (!reports || rig.fake.tone.tones.empty()) return 0;
            return counts_ns(rig.fake.tone.tones.back().start) + kLatencyNs;
          };
          return o;
        }) {}
};

// Each run is anchored on the report of its first request: the key line is
// the schedule, a latency later, however the runs fall.
TEST_F(KeyedWithReports, KeyLineFollowsTheReportedSound) {
  for (const char* word : {"CQ", "DE", "EA4XYZ"}) {
    for (const char* c = word; *c; ++c) send_morse_char(s, std::string(1, *c));
    fake.tone.drain();
    fake.clock.advance(ms(300));  // the output runs dry: a new run
  }
  finish();
  auto want = schedule_periods(fake.tone.tones, calls.asked);
  for (Period& p : want) {
    p.close_ns += kLatencyNs;
    p.open_ns += kLatencyNs;
  }
  const auto got = keyed_periods(lines.changes);
  EXPECT_EQ(got, want) << "got  " << show(got) << "\nwant " << show(want);
}

struct KeyedWithoutReports : KeyedWithReports {
  KeyedWithoutReports() : KeyedWithReports(false) {}
};

// An output that stops reporting (it lost its device and sounds requests
// when asked): after a few waits the key line follows the requests as asked.
TEST_F(KeyedWithoutReports, FallsBackToTheRequestsAsAsked) {
  for (const char* word : {"E", "T", "E", "T"}) {
    send_morse_char(s, word);
    fake.tone.drain();
    fake.clock.advance(ms(300));
  }
  finish();
  const auto got = keyed_periods(lines.changes);
  EXPECT_EQ(got, schedule_periods(fake.tone.tones, calls.asked)) << show(got);
}

struct KeyedWithPtt : KeyedSending {
  static KeyPlan::Timing ptt() {
    KeyPlan::Timing t;
    t.ptt = true;
    t.lead_ns = 20'000'000;
    t.tail_ns = 300'000'000;
    return t;
  }
  KeyedWithPtt() : KeyedSending(ptt()) {}
};

// Two characters apart by more than the tail: PTT goes up the lead before
// each first element (the lead is silence on the sidetone too), stays up
// between elements and drops the tail after the last.
TEST_F(KeyedWithPtt, LeadAndTailAroundAGapLongerThanTheTail) {
  send("E");
  fake.tone.drain();
  fake.clock.advance(seconds(2));
  send("I");
  finish();
  const auto periods = got();
  ASSERT_EQ(periods, want()) << "got  " << show(periods) << "\nwant " << show(want());
  ASSERT_EQ(periods.size(), 3u);
  // The sound began with the lead: a silent request before each E and I.
  EXPECT_TRUE(fake.tone.tones[0].request.silent);
  std::vector<Change> ptt;
  for (size_t i = 0; i < lines.changes.size(); ++i)
    if (i == 0 || lines.changes[i].state.ptt != lines.changes[i - 1].state.ptt)
      ptt.push_back(lines.changes[i]);
  const int64_t lead = 20'000'000, tail = 300'000'000;
  ASSERT_EQ(ptt.size(), 5u);  // the opening state, then up, down, up, down
  EXPECT_EQ(ptt[1].at_ns, periods[0].close_ns - lead);
  EXPECT_EQ(ptt[2].at_ns, periods[0].open_ns + tail);
  EXPECT_EQ(ptt[3].at_ns, periods[1].close_ns - lead);
  EXPECT_EQ(ptt[4].at_ns, periods[2].open_ns + tail);
  EXPECT_FALSE(ptt[4].state.ptt);
  // The key line is only ever closed with PTT up.
  for (const Change& c : lines.changes) EXPECT_TRUE(!c.state.key || c.state.ptt);
}

// A gap shorter than the tail keeps PTT up, and no lead is added.
TEST_F(KeyedWithPtt, ShortGapKeepsPttUp) {
  send("EE");
  fake.tone.drain();
  fake.clock.advance(ms(100));
  send("E");
  finish();
  int ups = 0;
  for (size_t i = 1; i < lines.changes.size(); ++i)
    if (lines.changes[i].state.ptt && !lines.changes[i - 1].state.ptt) ++ups;
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(got(), want());
  EXPECT_EQ(got().size(), 3u);
}

}  // namespace
}  // namespace kv
