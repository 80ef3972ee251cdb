#include "report.h"

#include <cstdio>

namespace kv::bench {

void report(const std::string& name, const std::string& value, const std::string& goal, bool met) {
  std::printf("FIGURE\t%s\t%s\t%s\t%s\n", name.c_str(), value.c_str(), goal.c_str(),
              met ? "ok" : "MISSED");
  std::fflush(stdout);
}

void report_missing(const std::string& name, const std::string& goal, const std::string& why) {
  std::printf("FIGURE\t%s\tn/a (%s)\t%s\tMISSED\n", name.c_str(), why.c_str(), goal.c_str());
  std::fflush(stdout);
}

std::string fixed(double value, int decimals, const std::string& unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", decimals, value, unit.c_str());
  return buf;
}

}  // namespace kv::bench

// The ALSA plugins PortAudio loads keep allocations that become unreachable
// when Pa_Terminate unloads them: leak reports under the sanitizers would be
// theirs, with no frames of ours.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}
