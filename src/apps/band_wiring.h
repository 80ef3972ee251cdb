// kv37's band conditions (KV_BAND, KV_BAND_SEED) from its surroundings.
//
// BandConditions, for one kv37 run: turns the mixer on while a drill or the
// simulator runs and off when it returns, makes the other stations' texts
// the way the simulator makes its own, and brings the other callers of a
// pile-up in and out. Its own seeded generator draws everything, so the
// drills' draws, screens and timing stay as without it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "band/band_mixer.h"
#include "band/band_random.h"
#include "band/band_setting.h"
#include "core/band_events.h"
#include "platform/ports.h"
#include "shell/practice_program.h"

namespace kv {

struct QsoCast;

class BandConditions final : public BandEvents {
 public:
  // `mixer` must be the mix the program's tone output adds to its tones.
  BandConditions(BandMixer& mixer, const BandSetting& setting, uint64_t seed);

  // Runs `drill` with the band on from its start, at the tone the settings
  // hold then, and fades it out when the drill returns or throws.
  void run(Session& s, const std::function<void(Session&)>& drill);

  void pileup_callers_begin(Session& s) override;
  void pileup_dx_answers() override;

  // QRM messages: another station at a time, 50-400 Hz off the tone.
  std::vector<BandVoiceSpec> qrm_messages(Session& s, int count);
  // The callers besides the wanted one for a pile-up contact.
  std::vector<BandVoiceSpec> extra_callers(Session& s);

 private:
  std::vector<QsoCast> casts(Session& s, int count);

  BandMixer& mixer_;
  BandSetting setting_;
  BandRandom rng_;
  int tone_hz_ = 0;  // the configured tone the receiver is tuned to
  bool callers_on_ = false;
};

// `drill` under `band`, or `drill` itself when band is null.
std::function<void(Session&)> with_band(BandConditions* band, std::function<void(Session&)> drill);

// What KV_BAND asks for, read before the tone output is made: an unusable
// value gives its notices on the display and the band stays off.
class BandWiring {
 public:
  BandWiring();
  // The mix the tone output adds to its tones, or null with the band off;
  // one for the program, never destroyed.
  RenderMix* mix() const { return setting_.on ? &mixer_ : nullptr; }
  // The program's mixer, on or off: a run that brings its own stations (the
  // contest) sounds them through it.
  BandMixer& mixer() const { return mixer_; }
  const BandSetting& setting() const { return setting_; }
  // KV_BAND_SEED's value, or a random seed when it is unset or unreadable.
  uint64_t seed() const { return seed_; }
  // KV_BAND's notices, and KV_BAND_SEED's when the band is on or `with_seed`.
  void show_notices(Display& display, bool with_seed = false) const;
  // Puts the drills and the simulator under the band when it is on.
  void apply(PracticeDrills& drills);

 private:
  BandMixer& mixer_;
  BandSetting setting_;
  uint64_t seed_ = 0;
  std::vector<std::string> notices_, seed_notices_;
  std::optional<BandConditions> band_;
};

}  // namespace kv
