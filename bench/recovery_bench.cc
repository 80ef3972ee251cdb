// Sound back after the sound server returns: a drill sounds through each
// output in turn into a private PulseAudio null sink; the server is killed
// in the middle and started again a second later. The figure is the time
// from the new server playing (a probe stream of its own has played a
// moment of silence) to the first sample of the first tone on it, as the
// output reports its output time; also from the server answering, which on
// a new null sink is a second or so before anything plays. Several rounds an
// output.
//
//   recovery_bench [ROUNDS]   (default 5)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/fallback_tone_output.h"
#include "audio/real_audio.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "report.h"

namespace kv::bench {
namespace {

using namespace std::chrono_literals;

struct Round {
  double from_answer_ms = -1, from_playing_ms = -1;  // negative: not back in 10 s
};

Round one_round(PulseServer& server, const char* output) {
  std::string notice;
  auto out = open_tone_output(output, notice);
  if (!notice.empty()) return {};
  std::atomic<bool> back{false};
  out->set_notice([&](std::string_view text) {
    if (text == FallbackToneOutput::kBackNotice) back = true;
  });
  std::atomic<int64_t> first_out_ns{0};
  std::atomic<bool> stop{false};
  // The server's processes die with the thread that starts them: the drill
  // has a thread of its own.
  std::thread drill([&] {
    while (!stop) {
      out->sound(ToneRequest{800, 0.5f, false});
      if (back && !first_out_ns) {
        for (int i = 0; i < 100 && !first_out_ns; ++i) {
          if (const int64_t t = out->last_start_output_ns())
            first_out_ns = t;
          else
            std::this_thread::sleep_for(1ms);
        }
      }
      out->sound(ToneRequest{800, 0.5f, true});
    }
  });
  std::this_thread::sleep_for(1000ms);
  server.kill_server();
  std::this_thread::sleep_for(1000ms);
  const bool up = server.restart_server();
  const int64_t answered_ns = now_ns();
  int64_t playing_ns = 0;
  if (up) {
    std::string probe_notice;
    auto probe = open_tone_output("pulse", probe_notice);
    probe->sound(ToneRequest{800, 0.2f, true});
    probe->drain();
    if (probe_notice.empty()) playing_ns = now_ns();
  }
  for (int i = 0; i < 1000 && up && !first_out_ns; ++i) std::this_thread::sleep_for(10ms);
  stop = true;
  drill.join();
  out.reset();
  if (!up || !first_out_ns || !playing_ns) return {};
  return {static_cast<double>(first_out_ns - answered_ns) / 1e6,
          static_cast<double>(first_out_ns - playing_ns) / 1e6};
}

int run(int rounds) {
  PulseServer server;
  for (const char* output : {"pulse", "portaudio"}) {
    const std::string name = std::string("sound back after the server returns [") + output + "]";
    if (!server.ready()) {
      report_missing(name, "<= 2 s", "pulseaudio did not start");
      continue;
    }
    std::vector<double> answer_ms, playing_ms;
    for (int i = 0; i < rounds; ++i) {
      const Round r = one_round(server, output);
      if (r.from_answer_ms < 0) break;
      answer_ms.push_back(r.from_answer_ms);
      playing_ms.push_back(r.from_playing_ms);
    }
    if (static_cast<int>(answer_ms.size()) < rounds) {
      report_missing(name, "<= 2 s",
                     "did not come back in round " + std::to_string(answer_ms.size() + 1));
      continue;
    }
    const double worst = *std::max_element(playing_ms.begin(), playing_ms.end());
    report(name + ": median of " + std::to_string(rounds), fixed(median(playing_ms) / 1000, 2, "s"),
           "<= 2 s", median(playing_ms) <= 2000);
    report(name + ": worst", fixed(worst / 1000, 2, "s"), "<= 2 s", worst <= 2000);
    const double from_answer = median(answer_ms);
    report(name + ": from the server answering, median", fixed(from_answer / 1000, 2, "s"),
           "(null sink's start)", true);
  }
  return 0;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  return kv::bench::run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
