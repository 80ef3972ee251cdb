// The decoder's character error rate on made-up keying: 10 000 characters a
// row, words of one to seven characters, sent as a straight key sends them
// (every element and gap off by 15 %, the decoder told the speed only to
// start with) and as a keyer sends them (exact, at speeds and weights). Also
// unixcw's libcw receiver on the same keying, in its adaptive mode, for
// comparison: each of its runs in a child process, as it can crash on
// unsteady keying. Errors are the edit distance from the text sent, spaces
// counted, over its length. Runs in a few seconds on one core.
//
//   decoder_bench
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef KV_HAVE_LIBCW
#include <libcw2.h>
#endif

#include "paddle/morse_decoder.h"
#include "paddle/simulated_sending.h"
#include "report.h"

namespace kv::bench {
namespace {

using testing::char_errors;
using testing::random_text;
using testing::send;
using testing::Sending;
using testing::SendingStyle;

constexpr int kCharacters = 10'000;

double percent_errors(const std::string& sent, const std::string& got) {
  return 100.0 * char_errors(sent, got) / static_cast<double>(sent.size());
}

#ifdef KV_HAVE_LIBCW
timeval to_timeval(int64_t ns) {
  return {static_cast<time_t>(ns / 1'000'000'000),
          static_cast<suseconds_t>(ns % 1'000'000'000 / 1000)};
}

// libcw's receiver, polled once a gap has ended: a character and, after a
// long enough gap, the end of the word; a pattern it does not know as '*'.
std::string libcw_decode(const std::vector<KeyEdge>& edges, int wpm) {
  cw_rec_t* rec = cw_rec_new();
  cw_rec_set_speed(rec, wpm);
  cw_rec_enable_adaptive_mode(rec);
  std::string out;
  auto poll = [&](int64_t at_ns) {
    const timeval at = to_timeval(at_ns);
    char c = 0;
    bool end_of_word = false, error = false;
    errno = 0;
    if (cw_rec_poll_character(rec, &at, &c, &end_of_word, &error) == CW_SUCCESS)
      out += c;
    else if (errno == EAGAIN)
      return;
    else
      out += '*';
    if (end_of_word) out += ' ';
    cw_rec_reset_state(rec);
  };
  int64_t last_up_ns = 0;
  for (const KeyEdge& e : edges) {
    const timeval at = to_timeval(e.at_ns);
    if (e.down) {
      if (last_up_ns) poll(e.at_ns);
      cw_rec_mark_begin(rec, &at);
    } else {
      cw_rec_mark_end(rec, &at);
      last_up_ns = e.at_ns;
    }
  }
  poll(last_up_ns + 10'000'000'000);
  cw_rec_delete(&rec);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text libcw reads, decoded in a child; nullopt when the child died.
std::optional<std::string> libcw_in_child(const std::vector<KeyEdge>& edges, int wpm) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    const std::string text = libcw_decode(edges, wpm);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}
#endif

void row(const std::string& what, const SendingStyle& style, uint32_t text_seed,
         double goal_percent) {
  const std::string text = random_text(kCharacters, text_seed);
  const Sending sending = send(text, style);
  const int wpm = static_cast<int>(style.wpm);
  MorseDecoder decoder(wpm);
  const double ours = percent_errors(text, testing::decode(decoder, sending.edges));
  const std::string goal = goal_percent > 0 ? "<= " + fixed(goal_percent, 0, "%") : "0 %";
  report("decoder CER, " + what, fixed(ours, 2, "%"), goal, ours <= goal_percent);
#ifdef KV_HAVE_LIBCW
  if (const auto theirs = libcw_in_child(sending.edges, wpm))
    report("decoder CER, libcw's receiver, " + what, fixed(percent_errors(text, *theirs), 2, "%"),
           "comparison", true);
  else
    report_missing("decoder CER, libcw's receiver, " + what, "comparison", "libcw crashed");
#else
  report_missing("decoder CER, libcw's receiver, " + what, "comparison", "built without libcw");
#endif
}

}  // namespace
}  // namespace kv::bench

int main() {
  using kv::bench::row;
  kv::testing::SendingStyle hand;
  hand.spread = 0.15;
  for (const int wpm : {15, 25, 35}) {
    hand.wpm = wpm;
    hand.seed = static_cast<uint32_t>(wpm);
    row("straight key " + std::to_string(wpm) + " WPM, 15 % spread", hand,
        static_cast<uint32_t>(wpm), 1);
  }
  hand.wpm = 25;
  hand.drift = 0.25;
  row("straight key 25 WPM, 15 % spread, drifting 19-31 WPM", hand, 99, 1);

  for (const auto& [wpm, weight] :
       std::vector<std::pair<int, int>>{{15, 50}, {25, 50}, {35, 50}, {25, 70}}) {
    kv::testing::SendingStyle keyer;
    keyer.wpm = wpm;
    keyer.weight = weight;
    row("keyer " + std::to_string(wpm) + " WPM, weight " + std::to_string(weight), keyer,
        static_cast<uint32_t>(1000 + wpm + weight), 0);
  }
}
