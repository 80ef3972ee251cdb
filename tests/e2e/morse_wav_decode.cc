// Reads back the Morse of a WAV recording of kv37, also one still being
// written: prints the characters heard, a blank at each word gap, and a line
// end. The dot length in ms comes as the second argument. A character is
// printed once the gap after it has begun; a tone still sounding is left out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "band/band_test_support.h"
#include "morse/morse_table.h"

namespace {

constexpr size_t kSamplesPerMs = 48;
constexpr float kOnLevel = 0.1f;  // of full scale; the tones are far louder, silence is 0

std::string decode(const std::string& pattern) {
  for (const kv::MorseEntry& e : kv::practice_table().entries)
    if (e.pattern == pattern) return e.keys[0];
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE.wav DOT_MS\n", argv[0]);
    return 2;
  }
  const std::vector<float> x = kv::testing::read_wav(argv[1]);
  const double dot_ms = std::atof(argv[2]);
  // One on/off a millisecond: a tone is on where the loudest sample of the
  // millisecond reaches the level.
  std::vector<bool> on;
  for (size_t i = 0; i + kSamplesPerMs <= x.size(); i += kSamplesPerMs) {
    float peak = 0;
    for (size_t k = i; k < i + kSamplesPerMs; ++k) peak = std::max(peak, std::abs(x[k]));
    on.push_back(peak >= kOnLevel);
  }
  std::string out, pattern;
  size_t i = 0;
  while (i < on.size()) {
    size_t j = i;
    while (j < on.size() && on[j] == on[i]) ++j;
    const double ms = static_cast<double>(j - i);
    if (on[i] && j < on.size()) {
      pattern += ms > 2 * dot_ms ? '-' : '.';
    } else if (!on[i] && !pattern.empty() && ms > 2 * dot_ms) {
      out += decode(pattern);
      pattern.clear();
      if (ms > 5.5 * dot_ms) out += ' ';
    }
    i = j;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
