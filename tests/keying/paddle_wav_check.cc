// Reads a sidetone recording (KV_SOUND=wav:, mono 16 bit) back as elements:
// prints each run of tone as "." (shorter than two dots) or "-", a blank
// for a silence of two dots and more. Exits 1, saying which, when a mark is
// more than 15 % and 3 ms off a dot or a dash of `dot_ns` (of the first
// `marks` only, when given: a mark cut by Escape is as long as it was).
//   kv_paddle_wav_check FILE DOT_NS [MARKS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: kv_paddle_wav_check FILE DOT_NS [MARKS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  if (b.size() < 44) {
    std::printf("no recording\n");
    return 1;
  }
  const double rate = b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24;
  const double dot_s = std::atof(argv[2]) / 1e9;
  const long checked = argc == 4 ? std::atol(argv[3]) : -1;
  long marks = 0;
  // The envelope: the loudest sample of each millisecond.
  const size_t block = static_cast<size_t>(rate / 1000);
  std::vector<double> env;
  double peak = 0;
  for (size_t i = 44; i + 2 * block <= b.size(); i += 2 * block) {
    double m = 0;
    for (size_t k = i; k < i + 2 * block; k += 2)
      m = std::max(m, std::fabs(static_cast<double>(static_cast<int16_t>(b[k] | b[k + 1] << 8))));
    env.push_back(m);
    peak = std::max(peak, m);
  }
  if (peak == 0) {
    std::printf("silent\n");
    return 1;
  }
  std::string out;
  bool bad = false, on = false;
  double since = 0;
  for (size_t i = 0; i <= env.size(); ++i) {
    const bool now_on = i < env.size() && env[i] > peak / 2;
    const double t = static_cast<double>(i) / 1000.0;
    if (now_on == on) continue;
    if (now_on) {
      if (!out.empty() && t - since >= 2 * dot_s) out += ' ';
    } else {
      const double len = t - since;
      const bool dash = len >= 2 * dot_s;
      const double want = dash ? 3 * dot_s : dot_s;
      out += dash ? '-' : '.';
      if ((checked < 0 || marks++ < checked) && std::fabs(len - want) > 0.15 * want + 0.003) {
        std::fprintf(stderr, "a mark of %.1f ms for %.1f ms\n", len * 1e3, want * 1e3);
        bad = true;
      }
    }
    on = now_on;
    since = t;
  }
  std::printf("%s\n", out.c_str());
  return bad ? 1 : 0;
}
