/*
 * Runs practice drills with simulated band conditions under them, as set by two environment
 * variables. The settings are read once at construction; if the band is on, each drill is wrapped
 * so that calling it starts the mixer, points the session at the band, runs the drill and undoes
 * both. Interfering messages are built at the start of a run, and extra pile-up callers when asked
 * for during it. Both take their stations from a side session that draws from the band's own
 * generator, then become Morse requests for the mixer.
 */
#include "apps/band_wiring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "band/morse_voice.h"
#include "core/session.h"
#include "platform/ticks.h"
#include "qso/cast_steps.h"
#include "qso/qso_run.h"

namespace kv {

namespace {

constexpr int kQrmMessages = 40;       // taken in turn, a few minutes' worth
constexpr int kCallerSpreadHz = 300;   // extra callers within this of the tone
constexpr int kDistinctHz = 40;        // apart from one another and the wanted one
constexpr float kEmptyTicks = 0.001f;  // shorter than a step: plays nothing

// Brings the output's rendering up to now, so that the band begins or ends
// where the program is rather than where the output last rendered.
void render_to_now(Session& s) {
  s.console.platform().tone.sound(ToneRequest{1000, kEmptyTicks, true});
}

// At 48000 samples a second 0.4 s gives 19200; a fraction of a sample is cut off.
int64_t seconds_to_samples(double s) {
  return static_cast<int64_t>(s * 48000.0);
}

}  // namespace

BandConditions::BandConditions(BandMixer& mixer, const BandSetting& setting, uint64_t seed)
    : mixer_(mixer), setting_(setting), rng_(seed) {}

void BandConditions::run(Session& s, const std::function<void(Session&)>& drill) {
  // Set before the messages are built, since their pitches are offsets from it. The callers flag
  // is cleared because an earlier drill may have ended while callers were still on.
  tone_hz_ = tone_hz(s.settings.tone_hz);
  callers_on_ = false;
  render_to_now(s);
  mixer_.start(setting_, tone_hz_, rng_.fork(),
               setting_.qrm ? qrm_messages(s, kQrmMessages) : std::vector<BandVoiceSpec>{});
  s.band = this;
  // Undoes the start in a destructor, so the session loses its pointer and the mixer stops even
  // when the drill leaves by an exception.
  struct Off {
    BandMixer& mixer;
    Session& s;
    ~Off() {
      s.band = nullptr;
      mixer.stop();
    }
  } off{mixer_, s};
  drill(s);
  // Has to come before the guard above is destroyed: the drill's last stretch is then rendered
  // with the mixer still running.
  render_to_now(s);
}

std::vector<QsoCast> BandConditions::casts(Session& s, int count) {
  // The simulator's own steps on a session of the band's, drawing from the
  // band's generator: the program's session is not touched.
  Session side(s.console, *s.table);
  side.settings = s.settings;
  QsoRun q(side);
  // The bounds are put in order first, so a step may pass them either way round.
  q.scripted_uniform = [this](int a, int b) { return rng_.whole(std::min(a, b), std::max(a, b)); };
  std::vector<QsoCast> out;
  for (int i = 0; i < count; ++i) {
    q.state.cast = QsoCast{};
    // After 16 failed draws the cast goes on with what it holds, so the caller still gets the
    // count asked for.
    for (int tries = 0; tries < 16 && !draw_next_callsign(q); ++tries) {
    }
    draw_reports(q);
    draw_names(q);
    out.push_back(q.state.cast);
  }
  return out;
}

std::vector<BandVoiceSpec> BandConditions::qrm_messages(Session& s, int count) {
  std::vector<BandVoiceSpec> out;
  const WholeRange speeds = speed_range(s.settings);
  for (const QsoCast& c : casts(s, count)) {
    const QsoStation& a = c.station1;
    const QsoStation& b = c.station2;
    std::string text;
    switch (rng_.whole(0, 4)) {
      case 0:
        text = " CQ CQ CQ DX DE" + a.call + a.call + " #K";
        break;
      case 1:
        text = " DE" + b.call + b.call + " K";
        break;
      case 2:
        text = b.call + a.report + a.report + " BK";
        break;
      case 3:
        text = " BK" + b.report + b.report + " BK";
        break;
      default:
        text = " TU QRZ DE" + a.call;
        break;
    }
    QsoStation voice;
    set_speed(voice, std::max(kSlowestSpeed, rng_.whole(speeds.low, speeds.high)));
    const int offset_hz = rng_.whole(50, 400) * (rng_.chance(0.5) ? 1 : -1);
    // The floor matters for low tones: 300 Hz with an offset of -400 would give -100, and becomes
    // 100.
    const int hz = std::max(100, tone_hz_ + offset_hz);
    out.push_back({morse_requests(*s.table, text, hz, voice.dot_ticks), rng_.uniform(-15, 3),
                   rng_.chance(0.5), 0});
  }
  return out;
}

std::vector<BandVoiceSpec> BandConditions::extra_callers(Session& s) {
  std::vector<BandVoiceSpec> out;
  if (setting_.callers < 2) return out;
  // The setting counts the wanted station too, hence the minus one below: 5 draws 4 or 5 and adds
  // 3 or 4 callers, while 2 adds exactly one.
  const int callers = rng_.whole(std::max(2, setting_.callers - 1), setting_.callers);
  std::vector<int> taken_hz = {tone_hz(s.settings.tone_hz)};
  for (const QsoCast& c : casts(s, callers - 1)) {
    int hz = 0;
    // With 700 Hz taken, 730 is refused and 740 accepted. If 50 draws find no free pitch, the last
    // one is used although it lies close to another.
    for (int tries = 0; tries < 50; ++tries) {
      hz = tone_hz_ + rng_.whole(-kCallerSpreadHz, kCallerSpreadHz);
      if (std::none_of(taken_hz.begin(), taken_hz.end(),
                       [hz](int t) { return std::abs(t - hz) < kDistinctHz; }))
        break;
    }
    taken_hz.push_back(hz);
    const std::string& call = c.station2.call;
    std::string text;
    switch (rng_.whole(0, 2)) {
      case 0:
        text = " DE" + call + call + " K";
        break;
      case 1:
        text = call + call + " #K";
        break;
      default:
        text = call + call + call;
        break;
    }
    // They call on until the DX answers one of them.
    text += text;
    // Each caller keys at its own speed: a 2-tick dot becomes one of 1.5 to 2.6 ticks, and none is
    // shorter than 0.3.
    const float dot_ticks =
        std::max(0.3f, s.settings.dot_ticks * static_cast<float>(rng_.uniform(0.75, 1.3)));
    out.push_back({morse_requests(*s.table, text, std::max(100, hz), dot_ticks),
                   rng_.uniform(-10, 2), rng_.chance(0.5),
                   seconds_to_samples(rng_.uniform(0, 0.4))});
  }
  return out;
}

void BandConditions::pileup_callers_begin(Session& s) {
  if (setting_.callers < 2) return;
  mixer_.add_callers(extra_callers(s));
  callers_on_ = true;
}

// Does nothing unless callers were added since the last answer, so it may be called at any time
// and more than once.
void BandConditions::pileup_dx_answers() {
  if (!callers_on_) return;
  mixer_.silence_callers();
  callers_on_ = false;
}

// Without a band the drill comes back unwrapped. Otherwise the wrapper keeps only the pointer, so
// the band must outlive the returned function.
std::function<void(Session&)> with_band(BandConditions* band, std::function<void(Session&)> drill) {
  if (band == nullptr) return drill;
  return [band, drill = std::move(drill)](Session& s) { band->run(s, drill); };
}

namespace {

// Never destroyed, so no audio thread can outlive it, however the program ends.
BandMixer& program_mixer() {
  static BandMixer& mixer = *new BandMixer;
  return mixer;
}

}  // namespace

BandWiring::BandWiring() : mixer_(program_mixer()) {
  const char* value = std::getenv("KV_BAND");
  setting_ = parse_band_setting(value ? value : "", notices_);
  seed_ = band_seed(std::getenv("KV_BAND_SEED"), seed_notices_);
}

void BandWiring::show_notices(Display& display, bool with_seed) const {
  for (const std::string& notice : notices_) display.notice(notice);
  if (setting_.on || with_seed)
    for (const std::string& notice : seed_notices_) display.notice(notice);
}

// The wrapped drills point into this object's band, so it has to stay alive and in place while
// they can still be called.
void BandWiring::apply(PracticeDrills& drills) {
  if (!setting_.on) return;
  band_.emplace(mixer_, setting_, seed_);
  BandConditions* b = &*band_;
  drills = {with_band(b, drills.random_series), with_band(b, drills.callsigns),
            with_band(b, drills.word_listening), with_band(b, drills.qso)};
}

}  // namespace kv
