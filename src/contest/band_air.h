// The callers of a contest run on the band: each sending one more voice of
// the band's mixer, so that several stations sound at once over one output,
// under the band conditions when KV_BAND asks for them.
#pragma once

#include "band/band_mixer.h"
#include "band/band_setting.h"
#include "contest/contest_air.h"

namespace kv {

// The band a contest runs under: the user's KV_BAND, or a clean one (no
// noise, no filter) that only carries the callers; never fading on the
// student's own sidetone, with room in the mix for every caller at once.
BandSetting contest_band_setting(const BandSetting& asked);

class BandAir final : public ContestAir {
 public:
  BandAir(BandMixer& mixer, ToneOutput& tone) : mixer_(mixer), tone_(tone) {}
  void transmit(const CallerSending& sending, double delay_s) override;
  void idle() override;
  void end() override { mixer_.stop(); }

 private:
  BandMixer& mixer_;
  ToneOutput& tone_;
};

}  // namespace kv
