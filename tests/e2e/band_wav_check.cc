// Measures a WAV recording of a drill for the band end-to-end test. Prints
// "snr_db=X longest_zero_run=N most_tones=T": the level of the tones above
// the sound between them, the longest run of exact zeros between the first
// and the last sample that is not zero, and the most distinct tones heard at
// once (in 0.17 s windows).
#include <algorithm>
#include <cstdio>

#include "band/band_test_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
    return 2;
  }
  const std::vector<float> x = kv::testing::read_wav(argv[1]);
  const auto first = std::find_if(x.begin(), x.end(), [](float v) { return v != 0; });
  const auto last = std::find_if(x.rbegin(), x.rend(), [](float v) { return v != 0; }).base();
  size_t longest = 0, run = 0;
  for (auto it = first; it < last; ++it) {
    run = *it == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::vector<float> sounded(first, std::max(first, last));
  double on = 0, off = 0;
  if (sounded.size() > 2 * kv::testing::kWindow) {
    const auto p = kv::testing::window_powers(sounded);
    kv::testing::steady_means(p, kv::testing::sounding_windows(p), on, off);
  }
  constexpr size_t kN = 8192;
  size_t most = 0;
  for (size_t i = 0; i + kN <= x.size(); i += kN / 2) {
    const auto p = kv::testing::power_spectrum(x.data() + i, kN);
    most = std::max(most, kv::testing::distinct_tones(p, kN, 200, 1400, 30, 15).size());
  }
  std::printf("snr_db=%.2f longest_zero_run=%zu most_tones=%zu\n",
              off > 0 ? kv::testing::db((on - off) / off) : 999.0, longest, most);
  return 0;
}
