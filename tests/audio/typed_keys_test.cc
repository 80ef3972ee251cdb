// kv39's keyboard sending end to end on each sound output: the program on a
// pseudo-terminal, keys typed at irregular moments (many of them just after
// the output has stopped its stream for silence), and the null sink's
// monitor recorded: every key typed must sound, whole, and the output must
// never be taken for lost.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "pulse_server.h"

extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct Burst {
  int64_t start, length;
};

// Bursts above `level`, apart where 96 samples in a row are quieter.
std::vector<Burst> bursts(const std::vector<float>& s, float level) {
  std::vector<Burst> found;
  int64_t quiet = 1000, start = -1, last = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > level) {
      if (quiet >= 96) {
        if (start >= 0) found.push_back({start, last + 1 - start});
        start = static_cast<int64_t>(i);
      }
      last = static_cast<int64_t>(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  if (start >= 0) found.push_back({start, last + 1 - start});
  return found;
}

class TypedKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TypedKeys, EveryKeySoundsThroughIdleStops) {
  // The build's own folders unless the environment names others.
  std::string bin = env_or_empty("KV_BIN_DIR"), source = env_or_empty("KV_SOURCE_DIR");
  if (bin.empty()) bin = KV_BIN_DIR_DEFAULT;
  if (source.empty()) source = KV_SOURCE_DIR_DEFAULT;
  PulseServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  const fs::path folder = fs::temp_directory_path() / ("kv_typed_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(fs::path(source) / "data" / "settings.005", folder / "Q0XYZ\xff\xff\xff.005",
                fs::copy_options::overwrite_existing);

  // Pauses before each key, ms. Keyboard sending stops the output's stream
  // 10 s after the sound ends (other screens after 1.5 s); an "e" at 15 WPM
  // sounds for 80 ms after its key.
  const std::vector<int> pauses = {600,  1620, 1650,  10110, 1580, 2900, 1600, 500,  10140, 3000,
                                   1680, 900,  10090, 2200,  1660, 1000, 1630, 1700, 700,   1600};
  server.start_recording();
  std::string screen;
  {
    bench::PtySession kv39(bin + "/kv39", folder.string(), {std::string("KV_SOUND=") + GetParam()});
    ASSERT_TRUE(kv39.wait_for("TRANSMISION", 10s));
    kv39.send("e");
    ASSERT_TRUE(kv39.wait_for("Velocidad>", 10s));
    for (int pause : pauses) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause);
      while (std::chrono::steady_clock::now() < until) kv39.wait_for("\x01", 20ms);
      kv39.send("e");
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(kv39.wait_for("sonido", 100ms)) << "a notice about the sound";
    kv39.send("\x1b");
    kv39.wait_for("TRANSMISION", 5s);
  }
  const auto got = server.stop_recording();
  fs::remove_all(folder);

  const auto found = bursts(got, 0.01f);
  EXPECT_EQ(found.size(), pauses.size()) << "keys typed that never sounded";
  // Each one dot (78 ms at 15 WPM in the timer's ticks) and its edges
  // (5 ms): all alike, none cut short.
  ASSERT_FALSE(found.empty());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(found[i].length), 78 * 48.0 + 240, 96) << "key " << i;
    EXPECT_NEAR(static_cast<double>(found[i].length), static_cast<double>(found[0].length), 32)
        << "key " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, TypedKeys, ::testing::Values("pulse", "portaudio"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace kv
