// The band conditions a user asks for with KV_BAND: a comma-separated list
// such as "snr=6,qrn,qsb,qrm,bw=500,callers=3".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct BandSetting {
  std::optional<double>
      snr_db;            // band noise this far below the signal in the filter; none: no noise
  int bw_hz = 500;       // the receiver's CW filter, 100..3000
  int qrn = 0;           // static crashes, 0 (none) or 1..3
  double qsb_s = 0;      // fading period in seconds; 0: no fading
  bool flutter = false;  // auroral flutter on some stations
  bool qrm = false;      // another station now and then
  int callers = 0;       // pile-up callers at once, 0 (one) or 2..5
  bool on = false;       // at least one item was read
  // The output's own tones are the operator's sending (the contest), heard
  // as a sidetone: no fading on them. Not read from KV_BAND.
  bool steady_tones = false;

  bool operator==(const BandSetting&) const = default;
};

inline constexpr double kDefaultQsbSeconds = 5;

// Reads `text`. Each item that cannot be read (unknown, malformed or out of
// range) is left out, and one notice naming them (as many as a line holds,
// and how many in all) is added to `notices`, for the user; the rest is used. Items are
// case-insensitive; a repeated one counts as last given.
BandSetting parse_band_setting(std::string_view text, std::vector<std::string>& notices);

// The seed of the band's events: the number in `text` (KV_BAND_SEED, so a
// recording can be made again), else one drawn from the system; a `text`
// that is not such a number is told in `notices`.
uint64_t band_seed(const char* text, std::vector<std::string>& notices);

}  // namespace kv
