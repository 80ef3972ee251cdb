// The stations that call the student in a contest run, and the rules they
// keep, as on a band: after a CQ none to several call (more at the start,
// fewer later), each at its own moment, speed, tone and strength; a call
// sent right is answered with the exchange, a partly right one repeated or
// corrected, a wrong one left unanswered or taken by another caller; some
// call on after the TU (tail-enders); unanswered, each calls again until its
// patience runs out, then leaves. Times are seconds on the run's own clock.
// Everything is drawn from the run's own seeded generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "band/band_random.h"
#include "platform/ports.h"

namespace kv {

struct MorseTable;
struct PracticeSettings;
class Console;

// How a caller sends: evenly, by hand with uneven timing, or one call of it too fast.
enum class Fist { steady, hand, fast_once };

struct Caller {
  enum class State { calling, working, gone };
  int id = 0;
  std::string call;
  int wpm = 0, hz = 0;
  double level_db = 0;  // against the student's own sidetone
  int patience = 0;     // calls it still makes unanswered before it leaves
  int serial = 0;       // the number it gives
  bool tail_ender = false;
  Fist fist = Fist::steady;
  State state = State::calling;
  bool worked = false;      // logged by the student
  double next_call_s = -1;  // when it calls again unless answered first; -1: it waits
  double on_air_until_s = 0;
};

// What the student's station sent.
enum class Sent { cq, exchange, closing, my_call, his_call, worked_before, query, again };

struct StudentMessage {
  Sent kind = Sent::cq;
  std::string call;  // the call field as sent (his_call, exchange); may hold '?'
};

// A caller's transmission: its tones, ready for the band's mixer.
struct CallerSending {
  int caller = 0;
  std::string text;
  double at_s = 0, length_s = 0;
  int hz = 0, wpm = 0;
  double level_db = 0;
  bool careless = false;
  std::vector<ToneRequest> requests;
};

// How a call typed compares with a caller's.
enum class CallMatch { none, partial, exact };
CallMatch match_call(std::string_view typed, std::string_view call);
// Letters to change, add or take away from one to the other.
int edit_distance(std::string_view a, std::string_view b);

// The tones of `text` as a caller sends it, with its fist.
std::vector<ToneRequest> caller_requests(const MorseTable& table, std::string_view text, int hz,
                                         int wpm, Fist fist, BandRandom& rng);
double requests_seconds(const std::vector<ToneRequest>& requests);

struct CallerRanges {
  int low_hz = 500, high_hz = 900;
  int low_wpm = 15, high_wpm = 25;
  int own_hz = 0;  // the student's sidetone, which callers keep clear of; 0 none
};
// The tone and speed ranges of the configuration, as the simulator's cast
// reads them, and the configured tone as the student's own.
CallerRanges caller_ranges(const PracticeSettings& s);

class ContestCallers {
 public:
  // `console` and `table` make the callsigns the way the callsign drill
  // does (its prefix table and suffix rules); `run_s` is the run's length.
  ContestCallers(Console& console, const MorseTable& table, const CallerRanges& ranges,
                 std::string my_call, double run_s, uint64_t seed);

  // The student's message ended at `end_s`; the callers answer it. The
  // sendings not yet taken by due() are dropped first.
  void heard(const StudentMessage& m, double end_s);
  // The student is sending at `now_s`: nobody calls again by its own timer meanwhile.
  void student_sending(double now_s);
  // Time has come to `now_s`: callers whose wait ran out call again or leave.
  void tick(double now_s);
  // The sendings that begin before `until_s`, in order, taken out.
  std::vector<CallerSending> due(double until_s);

  // The caller that sent its exchange in the QSO under way, or null.
  const Caller* working() const;
  // The QSO under way is logged: its station is done.
  void logged();
  // The caller nearest to `typed` still on the band (working first), or null.
  const Caller* closest(std::string_view typed) const;
  const std::vector<Caller>& callers() const { return callers_; }

 private:
  Caller& add_caller();
  Caller* working_caller();
  void send(Caller& c, std::string text, double at_s);
  void call_again(Caller& c, double after_s, bool spends_patience = true);
  void answer_with_exchange(Caller& c, double after_s);
  void new_callers(int count, double after_s);
  int new_callers_after_cq(double at_s);
  double reaction_s();
  std::string make_call();

  Console& console_;
  const MorseTable& table_;
  CallerRanges ranges_;
  std::string my_call_;
  double run_s_;
  BandRandom rng_;
  std::vector<Caller> callers_;
  std::vector<CallerSending> queue_;  // in order of at_s
};

}  // namespace kv
