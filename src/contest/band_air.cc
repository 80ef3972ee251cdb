#include "contest/band_air.h"

#include <algorithm>

#include "audio/tone_renderer.h"

namespace kv {

namespace {
constexpr float kEmptyTicks = 0.001f;  // shorter than a step: plays nothing
constexpr int kCallersAtOnce = 5;
constexpr int kOpenBandwidthHz = 3000;
}  // namespace

BandSetting contest_band_setting(const BandSetting& asked) {
  BandSetting s = asked;
  if (!asked.on) s.bw_hz = kOpenBandwidthHz;
  s.on = true;
  s.steady_tones = true;
  s.callers = std::max(s.callers, kCallersAtOnce);
  return s;
}

void BandAir::transmit(const CallerSending& sending, double delay_s) {
  // Auroral flutter, when asked for, on some of the callers.
  BandVoiceSpec voice{sending.requests, sending.level_db, sending.caller % 3 == 0,
                      static_cast<int64_t>(delay_s * kSampleHz)};
  mixer_.add_callers({std::move(voice)});
}

void BandAir::idle() {
  // Brings the output's rendering up to now, so a caller handed over starts
  // where the program is, and a recording holds the band between sendings.
  tone_.sound(ToneRequest{1000, kEmptyTicks, true});
}

}  // namespace kv
