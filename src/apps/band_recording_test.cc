// Whole drills and the pile-up played with band conditions through a paced
// output that records what is heard, on the virtual clock: the recording is
// measured as a listener would, and the screens and tones are held against
// the same run without a band.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "apps/band_wiring.h"
#include "audio/paced_tone_output.h"
#include "band/band_test_support.h"
#include "drills/callsign_drill.h"
#include "drills/random_series.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "platform/ticks.h"
#include "qso/qso_simulator.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv {
namespace {

using testing::db;
using testing::FakePlatform;
using testing::RecordedTone;
using testing::VirtualClock;

// The paced output's clock is the virtual one: its sleeps move virtual time.
class VirtualPaceClock : public PaceClock {
 public:
  explicit VirtualPaceClock(VirtualClock& c) : c_(c) {}
  int64_t now_ns() override {
    return static_cast<int64_t>(static_cast<double>(c_.now()) * 1e9 / kTimerHz);
  }
  void sleep_until_ns(int64_t t) override {
    c_.advance_to(static_cast<int64_t>(std::ceil(static_cast<double>(t) * kTimerHz / 1e9)));
  }

 private:
  VirtualClock& c_;
};

class Recording : public SampleSink {
 public:
  void write(const float* s, size_t n) override { samples.insert(samples.end(), s, s + n); }
  void release() override {}
  void reacquire() override {}
  std::vector<float> samples;
};

// Keeps the requests that sound or cut, with their virtual times.
class ListeningTone : public ToneOutput {
 public:
  ListeningTone(ToneOutput& out, VirtualClock& c) : out_(out), c_(c) {}
  void sound(const ToneRequest& r) override {
    out_.sound(r);
    if (r.ticks == 0 || tick_steps(r.ticks) > 0) tones.push_back({c_.now(), r});
  }
  void drain() override { out_.drain(); }
  void release() override { out_.release(); }
  void reacquire() override { out_.reacquire(); }
  std::vector<RecordedTone> tones;

 private:
  ToneOutput& out_;
  VirtualClock& c_;
};

struct Played {
  std::vector<float> samples;
  std::vector<RecordedTone> tones;
  std::vector<std::string> rows;
};

enum class Program { series, callsigns, words, pileup };

// Runs `program` for `seconds` of virtual time (then Escape), with `band`
// (KV_BAND's text) or without one when it is empty.
Played play(Program program, const std::string& band_text, double seconds, uint64_t seed = 1) {
  FakePlatform p;
  VirtualPaceClock pace(p.clock);
  Recording rec;
  Played out;
  BandMixer mixer;
  std::vector<std::string> notices;
  const BandSetting setting = parse_band_setting(band_text, notices);
  EXPECT_TRUE(notices.empty());
  {
    PacedToneOutput paced(pace, &rec, PacedToneOutput::kDefaultLeadSamples,
                          ToneRenderer(setting.on ? &mixer : nullptr));
    ListeningTone tone(paced, p.clock);
    Platform platform{p.display, p.keyboard, tone, p.wall, p.launcher, p.files};
    Console console(platform);
    Session s(console, practice_table());
    PracticeSettings& st = s.settings;
    st = testing::test_settings();
    st.tone_hz = 700;
    st.page_pause = 2;
    st.pileup_low_hz = 600;
    st.pileup_high_hz = 800;
    st.pileup_min_speed = 18;
    st.pileup_max_speed = 24;
    st.listen_mode = 4;
    p.keyboard.idle_limit = 0;
    p.keyboard.press_at(testing::seconds(seconds), std::string(1, '\x1b'));
    std::optional<BandConditions> conditions;
    if (setting.on) conditions.emplace(mixer, setting, seed);
    std::function<void(Session&)> drill = run_qso_simulator;
    if (program == Program::series) drill = run_random_series;
    if (program == Program::callsigns) drill = run_callsign_drill;
    if (program == Program::words) drill = run_word_listening;
    const auto body = with_band(conditions ? &*conditions : nullptr, drill);
    body(s);
    paced.drain();
    out.tones = tone.tones;
    for (int r = 1; r <= console.screen().rows(); ++r) out.rows.push_back(p.row(r));
  }
  out.samples = std::move(rec.samples);
  return out;
}

// Stretches [from, to) where the wanted signal keys down steadily (away from
// its edges), and where it is silent (away from any tone), from the same run
// without a band.
struct Masks {
  std::vector<std::pair<size_t, size_t>> on, off;
};

Masks masks_of(const std::vector<float>& clean) {
  Masks m;
  constexpr size_t kKeep = 480;  // 10 ms from every edge
  size_t i = 0;
  while (i < clean.size()) {
    const bool sounding = clean[i] != 0;
    size_t j = i;
    while (j < clean.size() && (clean[j] != 0) == sounding) ++j;
    // A sine passes zero now and then: runs of sound are joined over short zeros.
    if (sounding || j - i > 4) {
      if (j - i > 2 * kKeep) (sounding ? m.on : m.off).push_back({i + kKeep, j - kKeep});
    }
    i = j;
  }
  return m;
}

double mean_power(const std::vector<float>& x,
                  const std::vector<std::pair<size_t, size_t>>& spans) {
  double sum = 0;
  size_t n = 0;
  for (auto [a, b] : spans)
    for (size_t i = a; i < b && i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
  return n ? sum / double(n) : 0;
}

// Band conditions are sound only: the tones (their times included) and the
// screen are what they are without a band.
void expect_same_program(const Played& band, const Played& clean) {
  ASSERT_EQ(band.tones.size(), clean.tones.size());
  for (size_t i = 0; i < band.tones.size(); ++i) ASSERT_EQ(band.tones[i], clean.tones[i]) << i;
  EXPECT_EQ(band.rows, clean.rows);
}

// Every drill and the simulator under a busy band show and time everything
// as without one.
TEST(BandRecordingTest, EveryProgramKeepsItsScreensAndTones) {
  for (const Program program :
       {Program::series, Program::callsigns, Program::words, Program::pileup}) {
    const Played clean = play(program, "", 20);
    const Played band = play(program, "snr=6,qrn=2,qsb,flutter,qrm,callers=3", 20);
    SCOPED_TRACE(static_cast<int>(program));
    ASSERT_GT(clean.tones.size(), 20u);
    expect_same_program(band, clean);
  }
}

// Drill A with snr=DB: the noise heard in its gaps lies within 1 dB of DB
// below its tones, and the noise's spectrum is bw wide at -3 dB, within 10 %.
TEST(BandRecordingTest, DrillNoiseLevelAndFilterWidth) {
  struct Case {
    double snr_db;
    int bw_hz;
  };
  const Played clean = play(Program::series, "", 40);
  const Masks m = masks_of(clean.samples);
  ASSERT_GT(m.on.size(), 50u);
  ASSERT_GT(m.off.size(), 50u);
  for (const Case c : {Case{6, 500}, Case{0, 250}, Case{15, 1000}}) {
    const std::string text =
        "snr=" + std::to_string(int(c.snr_db)) + ",bw=" + std::to_string(c.bw_hz);
    const Played band = play(Program::series, text, 40);
    expect_same_program(band, clean);
    ASSERT_GE(band.samples.size(), clean.samples.size());
    const double noise = mean_power(band.samples, m.off);
    const double on = mean_power(band.samples, m.on);
    EXPECT_NEAR(db((on - noise) / noise), c.snr_db, 1.0) << text;

    constexpr size_t kN = 8192;
    std::vector<double> psd(kN / 2);
    int blocks = 0;
    for (auto [a, b] : m.off)
      for (size_t i = a; i + kN <= b; i += kN, ++blocks) {
        const auto p = testing::power_spectrum(band.samples.data() + i, kN);
        for (size_t k = 0; k < psd.size(); ++k) psd[k] += p[k];
      }
    // Short gaps give no whole blocks: take the noise between tones instead.
    if (blocks < 20) {
      std::vector<float> noise_only;
      for (auto [a, b] : m.off)
        noise_only.insert(noise_only.end(), band.samples.begin() + long(a),
                          band.samples.begin() + long(b));
      for (size_t i = 0; i + kN <= noise_only.size(); i += kN, ++blocks) {
        const auto p = testing::power_spectrum(noise_only.data() + i, kN);
        for (size_t k = 0; k < psd.size(); ++k) psd[k] += p[k];
      }
    }
    ASSERT_GE(blocks, 20) << text;
    EXPECT_NEAR(testing::minus_3db_width_hz(psd, kN), c.bw_hz, 0.1 * c.bw_hz) << text;
  }
}

// With qsb the wanted signal's level, tone by tone, spans at least 15 dB over
// a minute; without it every tone has the same level.
TEST(BandRecordingTest, DrillQsbSpansDeepFades) {
  const Played clean = play(Program::series, "", 62);
  const Played band = play(Program::series, "qsb", 62);
  expect_same_program(band, clean);
  const Masks m = masks_of(clean.samples);
  double lo = 1e9, hi = -1e9;
  for (auto span : m.on) {
    if (span.first > 60 * 48000) break;
    const double level = db(mean_power(band.samples, {span}) / mean_power(clean.samples, {span}));
    lo = std::min(lo, level);
    hi = std::max(hi, level);
  }
  EXPECT_GE(hi - lo, 15);
}

// The largest number of distinct tones heard at once in 0.17 s windows of
// the recording.
size_t most_tones_at_once(const std::vector<float>& x) {
  constexpr size_t kN = 8192;
  size_t most = 0;
  for (size_t i = 0; i + kN <= x.size(); i += kN / 2) {
    const auto p = testing::power_spectrum(x.data() + i, kN);
    most = std::max(most, testing::distinct_tones(p, kN, 300, 1200, 30, 15).size());
  }
  return most;
}

// callers=5: at the start of a pile-up contact at least three distinct tones
// are heard at once; without it never more than the two stations handing
// over. The screens and the wanted stations' tones stay as without a band.
TEST(BandRecordingTest, PileupCallersCallTogether) {
  const Played clean = play(Program::pileup, "", 45);
  const Played band = play(Program::pileup, "callers=5,bw=1000", 45);
  expect_same_program(band, clean);
  EXPECT_LE(most_tones_at_once(clean.samples), 2u);
  EXPECT_GE(most_tones_at_once(band.samples), 3u);
}

// Everything at once in a pile-up: the screens and tones stay, and nothing clips.
TEST(BandRecordingTest, PileupUnderEverythingStaysInRange) {
  const std::string all = "snr=3,qrn=3,qsb,flutter,qrm,bw=500,callers=5";
  const Played clean = play(Program::pileup, "", 30);
  const Played band = play(Program::pileup, all, 30);
  expect_same_program(band, clean);
  double loudest = 0;
  for (float x : band.samples) loudest = std::max(loudest, double(std::abs(x)));
  EXPECT_LE(loudest, 0.99);
  // Noise runs under the whole recording, gaps and pauses too.
  const Masks m = masks_of(clean.samples);
  EXPECT_GT(mean_power(band.samples, m.off), 1e-4);
}

}  // namespace
}  // namespace kv
