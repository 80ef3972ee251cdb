/*
 * Plays the other stations of a contest. heard() takes each message of the student and decides who
 * answers, calls again or leaves; tick() lets callers who got no answer call again. Both put timed
 * sendings into queue_ through send(), and due() hands them out in order of their start. Callers
 * move between calling, working and gone, and stay in callers_ after leaving, because a sending
 * names its caller by index. Times are seconds on the one clock that the caller of these methods
 * supplies.
 */
#include "contest/contest_callers.h"

#include <algorithm>
#include <cmath>

#include "band/morse_voice.h"
#include "core/practice_settings.h"
#include "core/session.h"
#include "platform/ticks.h"
#include "qso/cast_steps.h"
#include "vocabulary/callsign.h"

namespace kv {

namespace {

constexpr double kFastFactor = 1.45;  // a call sent once too fast
constexpr int kMostAtOnce = 5;        // callers on the band at once
constexpr int kApartHz = 40;          // between pitches, so each can be told apart

// Padding fills up to three digits, so 7 becomes "007"; longer numbers are left as they are.
std::string number_text(int n, bool padded) {
  std::string digits = std::to_string(n);
  if (padded && digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

// Every piece of `typed` between its '?' is in `call`, in order.
bool fits_pattern(std::string_view typed, std::string_view call) {
  // For "EA?YZ" and EA4XYZ, EA is found at 0, the search goes on from 2, and YZ is found at 4.
  // Pieces are not tied to the ends of the call. At least two known characters are needed, so a
  // bare "?" fits nobody.
  size_t at = 0, known = 0;
  for (size_t from = 0; from <= typed.size();) {
    size_t q = typed.find('?', from);
    if (q == std::string_view::npos) q = typed.size();
    const std::string_view piece = typed.substr(from, q - from);
    if (!piece.empty()) {
      const size_t found = call.find(piece, at);
      if (found == std::string_view::npos) return false;
      at = found + piece.size();
      known += piece.size();
    }
    from = q + 1;
  }
  return known >= 2;
}

}  // namespace

// Counts the fewest insertions, deletions and replacements that turn one text into the other,
// keeping a single row of the usual table.
int edit_distance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the value up and to the left, which writing row[j - 1] has already overwritten.
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// heard() compares results with >, so it relies on the order none, partial, exact in CallMatch.
CallMatch match_call(std::string_view typed, std::string_view call) {
  if (typed.empty()) return CallMatch::none;
  if (typed.find('?') != std::string_view::npos)
    return fits_pattern(typed, call) ? CallMatch::partial : CallMatch::none;
  if (typed == call) return CallMatch::exact;
  // Up to two errors pass, but fewer than half the call's length: a six-letter call allows two, a
  // four-letter call only one. "XYZ" is three away from EA4XYZ and needs the rule for pieces
  // below.
  const int d = edit_distance(typed, call);
  if (d <= 2 && 2 * d < static_cast<int>(call.size())) return CallMatch::partial;
  // A piece of it copied: "XYZ" of EA4XYZ.
  if (typed.size() >= 3 && call.find(typed) != std::string_view::npos) return CallMatch::partial;
  return CallMatch::none;
}

std::vector<ToneRequest> caller_requests(const MorseTable& table, std::string_view text, int hz,
                                         int wpm, Fist fist, BandRandom& rng) {
  // The lower limit on the speed also keeps this from dividing by zero.
  const float dot = kSpeedConstant / static_cast<float>(std::max(kSlowestSpeed, wpm));
  std::vector<ToneRequest> out = morse_requests(table, text, hz, dot);
  if (fist == Fist::hand) {
    // A hand key: every element and gap off by its own share, dashes and
    // the gaps after characters the most.
    for (ToneRequest& r : out) {
      // Dashes and the gaps after characters last three dots or more, elements and the gaps within
      // a character one, so two dots tells them apart. The clamp keeps a rare draw from making a
      // length negative or absurdly long.
      const double spread = r.ticks > 2 * dot ? 0.22 : 0.12;
      const double k = std::clamp(1.0 + spread * rng.gaussian(), 0.55, 1.6);
      r.ticks = static_cast<float>(r.ticks * k);
    }
  }
  return out;
}

double requests_seconds(const std::vector<ToneRequest>& requests) {
  double s = 0;
  for (const ToneRequest& r : requests)
    s += counts_to_seconds(steps_to_counts(tick_steps(r.ticks)));
  return s;
}

CallerRanges caller_ranges(const PracticeSettings& s) {
  const WholeRange tones = tone_range(s), speeds = speed_range(s);
  return {std::max(100, tones.low), std::max(100, tones.high), speeds.low, speeds.high,
          tone_hz(s.tone_hz)};
}

ContestCallers::ContestCallers(Console& console, const MorseTable& table,
                               const CallerRanges& ranges, std::string my_call, double run_s,
                               uint64_t seed)
    : console_(console),
      table_(table),
      ranges_(ranges),
      my_call_(std::move(my_call)),
      run_s_(run_s),
      rng_(seed) {}

// The session's generator is set from rng_ on every try, so the calls follow from the run's seed.
// Stations that have left still count as taken. After 52 tries a taken call is accepted rather
// than looping for ever.
std::string ContestCallers::make_call() {
  Session side(console_, table_);
  for (int tries = 0;; ++tries) {
    side.rng.set_state(static_cast<uint32_t>(rng_.next()));
    std::string call = make_callsign(side);
    const bool taken = call == my_call_ || call == kHomeCallsign ||
                       std::any_of(callers_.begin(), callers_.end(),
                                   [&call](const Caller& c) { return c.call == call; });
    if (!taken || tries > 50) return call;
  }
}

Caller& ContestCallers::add_caller() {
  Caller c;
  // The id is the index in callers_, which heard() uses to find the sender of a queued message;
  // entries must not be removed or reordered.
  c.id = static_cast<int>(callers_.size());
  c.call = make_call();
  c.wpm = rng_.whole(ranges_.low_wpm, std::max(ranges_.low_wpm, ranges_.high_wpm));
  // Apart from the others on the band, so each can be told by its pitch.
  for (int tries = 0; tries < 30; ++tries) {
    c.hz = rng_.whole(ranges_.low_hz, std::max(ranges_.low_hz, ranges_.high_hz));
    // The student's own pitch is avoided too. A narrow range may have no room left, so after 30
    // tries the last pitch drawn is kept.
    const bool near = std::abs(ranges_.own_hz - c.hz) < kApartHz ||
                      std::any_of(callers_.begin(), callers_.end(), [&c](const Caller& o) {
                        return o.state != Caller::State::gone && std::abs(o.hz - c.hz) < kApartHz;
                      });
    if (!near) break;
  }
  c.level_db = rng_.uniform(-18, 2);
  c.patience = rng_.whole(3, 6);
  c.serial = rng_.whole(1, 999);
  c.tail_ender = rng_.chance(0.15);
  const double careless = rng_.uniform();
  // Of all callers 8% have a hand key, 6% send their first call too fast, and the rest are steady.
  c.fist = careless < 0.08 ? Fist::hand : careless < 0.14 ? Fist::fast_once : Fist::steady;
  callers_.push_back(c);
  return callers_.back();
}

double ContestCallers::reaction_s() {
  return rng_.uniform(0.15, 1.3);
}

void ContestCallers::send(Caller& c, std::string text, double at_s) {
  // A station cannot send over itself, so this waits until its previous sending has ended.
  at_s = std::max(at_s, c.on_air_until_s + 0.1);
  // Zero means it has not sent yet, so this must be read before on_air_until_s is set below. A 20
  // wpm caller starts at 29 and then drops to 20.
  const bool fast = c.fist == Fist::fast_once && c.on_air_until_s == 0;
  const int wpm = fast ? static_cast<int>(c.wpm * kFastFactor) : c.wpm;
  CallerSending out{
      c.id, std::move(text), at_s, 0, c.hz, wpm, c.level_db, fast || c.fist == Fist::hand, {}};
  // Uses out.text because `text` was moved from above.
  out.requests = caller_requests(table_, out.text, c.hz, wpm, c.fist, rng_);
  out.length_s = requests_seconds(out.requests);
  c.on_air_until_s = at_s + out.length_s;
  // Unanswered, it calls again after a wait of its own.
  c.next_call_s = c.on_air_until_s + rng_.uniform(1.6, 3.6);
  // Keeps queue_ sorted by start time, which due() depends on; equal times stay in the order they
  // were added.
  const auto later = std::upper_bound(queue_.begin(), queue_.end(), at_s,
                                      [](double t, const CallerSending& s) { return t < s.at_s; });
  queue_.insert(later, std::move(out));
}

void ContestCallers::call_again(Caller& c, double after_s, bool spends_patience) {
  if (c.state == Caller::State::gone) return;
  // The first call from new_callers() is free. A patience of 3 then allows two more calls, and at
  // the third the station leaves instead.
  if (spends_patience && --c.patience <= 0) {
    c.state = Caller::State::gone;
    return;
  }
  const double r = rng_.uniform();
  const std::string text = r < 0.65 ? c.call : r < 0.9 ? c.call + " " + c.call : "DE " + c.call;
  send(c, text, after_s + reaction_s());
}

void ContestCallers::answer_with_exchange(Caller& c, double after_s) {
  // heard() puts any other working caller back to calling before it gets here, so at most one is
  // working at a time.
  c.state = Caller::State::working;
  const std::string number = number_text(c.serial, rng_.chance(0.4));
  const double r = rng_.uniform();
  const std::string text = r < 0.7    ? "5NN " + number
                           : r < 0.85 ? "TU 5NN " + number
                                      : "R 5NN " + number;
  send(c, text, after_s + rng_.uniform(0.1, 0.5));
  // Must follow send(), which sets a time for calling again.
  c.next_call_s = -1;  // it waits for the TU
}

int ContestCallers::new_callers_after_cq(double at_s) {
  // The band thins out as the run goes on: 1 to 4 new callers in the first quarter, 0 to 3 up to
  // 60%, then 0 to 2. At 100 s of a 600 s run the part is 0.17, so at least one comes. A run
  // without a length counts as its last part.
  const double part = run_s_ > 0 ? std::clamp(at_s / run_s_, 0.0, 1.0) : 1.0;
  const int most = part < 0.25 ? 4 : part < 0.6 ? 3 : 2;
  return rng_.whole(part < 0.25 ? 1 : 0, most);
}

void ContestCallers::new_callers(int count, double after_s) {
  for (int i = 0; i < count; ++i) {
    // Counted anew in each round, since the caller just added takes a place as well.
    const auto on_band = std::count_if(callers_.begin(), callers_.end(), [](const Caller& c) {
      return c.state != Caller::State::gone;
    });
    if (on_band >= kMostAtOnce) return;
    Caller& c = add_caller();
    call_again(c, after_s, false);
  }
}

// Reacts to one message of the student that ends at end_s. Everything still queued is dropped
// first, then the kind of message decides who sends next.
void ContestCallers::heard(const StudentMessage& m, double end_s) {
  // What they meant to send and had not begun gives way to what they heard.
  for (const CallerSending& s : queue_) {
    Caller& c = callers_[static_cast<size_t>(s.caller)];
    // Takes back the time reserved for a sending that will now not happen; otherwise send() would
    // hold the caller back until its end. It has to run before the queue is cleared.
    c.on_air_until_s = std::min(c.on_air_until_s, s.at_s - 0.1);
  }
  queue_.clear();
  auto each_calling = [this](auto f) {
    for (Caller& c : callers_)
      if (c.state == Caller::State::calling) f(c);
  };
  switch (m.kind) {
    case Sent::cq:
    case Sent::my_call:
    case Sent::closing: {
      // Comes first, so that the station just worked does not call again and its place is free for
      // a new one.
      if (m.kind == Sent::closing) logged();
      each_calling([&](Caller& c) {
        // A tail-ender does not wait for the next CQ: it calls over the TU's end.
        const double at = m.kind == Sent::closing && c.tail_ender ? end_s - 0.6 : end_s;
        // With a reaction of 0.15 to 1.3 s, a tail-ender starts between 0.45 s before the end of
        // the TU and 0.7 s after it.
        call_again(c, at);
      });
      if (m.kind == Sent::cq) new_callers(new_callers_after_cq(end_s), end_s);
      if (m.kind == Sent::closing) new_callers(std::max(0, new_callers_after_cq(end_s) - 1), end_s);
      break;
    }
    case Sent::his_call:
    case Sent::exchange: {
      Caller* best = nullptr;
      CallMatch how = CallMatch::none;
      for (Caller& c : callers_) {
        if (c.state == Caller::State::gone) continue;
        const CallMatch here = match_call(m.call, c.call);
        // A better kind of match wins, and between two partial ones the smaller distance. `best`
        // is set by then, because `how` is partial only after a caller was chosen.
        if (here > how || (here == how && here == CallMatch::partial &&
                           edit_distance(m.call, c.call) < edit_distance(m.call, best->call))) {
          best = &c;
          how = here;
        }
      }
      // Another station sent its exchange before: it is not this one.
      for (Caller& c : callers_)
        if (c.state == Caller::State::working && &c != best) c.state = Caller::State::calling;
      if (how == CallMatch::exact) {
        answer_with_exchange(*best, end_s);
      } else if (how == CallMatch::partial && m.call.find('?') == std::string::npos &&
                 rng_.chance(0.25)) {
        // It did not notice its call was copied wrong.
        answer_with_exchange(*best, end_s);
      } else if (how == CallMatch::partial) {
        // It may have been working; as a calling station it will call again by itself if this goes
        // unanswered.
        best->state = Caller::State::calling;
        // With the exchange sent it corrects its call; asked, it repeats it.
        const std::string text =
            m.kind == Sent::exchange ? best->call + " " + best->call : best->call;
        send(*best, text, end_s + reaction_s());
      } else if (rng_.chance(0.5)) {
        // Nobody's call: another caller takes the moment.
        std::vector<Caller*> calling;
        each_calling([&](Caller& c) { calling.push_back(&c); });
        if (!calling.empty())
          call_again(
              *calling[static_cast<size_t>(rng_.whole(0, static_cast<int>(calling.size()) - 1))],
              end_s);
      }
      // The others wait to see what comes of it, a few seconds at most; a
      // tail-ender calls on over the answer.
      each_calling([&](Caller& c) {
        // The best match has its sending queued already and must not be put off. For the others
        // the later time wins, which also gives one to a caller who was working until now and had
        // -1.
        if (&c == best) return;
        if (c.tail_ender && how == CallMatch::exact)
          call_again(c, end_s);
        else
          c.next_call_s = std::max(c.next_call_s, end_s + rng_.uniform(5, 9));
      });
      break;
    }
    case Sent::query:
    case Sent::again: {
      // The station being worked repeats only its number. With nobody being worked, the request
      // goes to all who are calling, and each spends patience on it.
      if (Caller* w = working_caller()) {
        const std::string number = number_text(w->serial, rng_.chance(0.4));
        send(*w, rng_.chance(0.5) ? "5NN " + number + " " + number : number + " " + number,
             end_s + reaction_s());
      } else {
        each_calling([&](Caller& c) { call_again(c, end_s); });
      }
      break;
    }
    case Sent::worked_before: {
      // Leaves without being marked as worked, unlike in logged().
      if (Caller* w = working_caller()) w->state = Caller::State::gone;
      for (Caller& c : callers_)
        if (c.state == Caller::State::calling && match_call(m.call, c.call) == CallMatch::exact)
          c.state = Caller::State::gone;
      each_calling([&](Caller& c) { call_again(c, end_s); });
      break;
    }
  }
}

// Keeps waiting callers quiet while the student sends: a call due within half a second moves to
// half a second from now, so repeated calls go on pushing it back. Callers with no time set are
// left alone.
void ContestCallers::student_sending(double now_s) {
  for (Caller& c : callers_)
    if (c.state == Caller::State::calling && c.next_call_s >= 0 && c.next_call_s < now_s + 0.5)
      c.next_call_s = now_s + 0.5;
}

void ContestCallers::tick(double now_s) {
  for (Caller& c : callers_) {
    if (c.state != Caller::State::calling || c.next_call_s < 0 || c.next_call_s > now_s) continue;
    // Cleared first, so a caller that runs out of patience keeps no old time; if it does call,
    // send() sets a new one.
    c.next_call_s = -1;
    // Taking off the shortest reaction leaves a start between now and 1.15 s later.
    call_again(c, now_s - 0.15);  // its reaction is the moment itself
  }
}

// Hands over the sendings that start before until_s and removes them, after which heard() can no
// longer cancel them. Stopping at the first later one works because the queue is sorted.
std::vector<CallerSending> ContestCallers::due(double until_s) {
  const auto end = std::find_if(queue_.begin(), queue_.end(),
                                [until_s](const CallerSending& s) { return s.at_s >= until_s; });
  std::vector<CallerSending> out(std::make_move_iterator(queue_.begin()),
                                 std::make_move_iterator(end));
  queue_.erase(queue_.begin(), end);
  return out;
}

const Caller* ContestCallers::working() const {
  for (const Caller& c : callers_)
    if (c.state == Caller::State::working) return &c;
  return nullptr;
}

Caller* ContestCallers::working_caller() {
  for (Caller& c : callers_)
    if (c.state == Caller::State::working) return &c;
  return nullptr;
}

void ContestCallers::logged() {
  for (Caller& c : callers_) {
    if (c.state != Caller::State::working) continue;
    c.state = Caller::State::gone;
    c.worked = true;
  }
}

// The station being worked comes before any better match. Otherwise the smallest distance wins,
// the earlier caller on a tie, and the result is null when nobody is on the band.
const Caller* ContestCallers::closest(std::string_view typed) const {
  if (const Caller* w = working()) return w;
  const Caller* best = nullptr;
  for (const Caller& c : callers_) {
    if (c.state == Caller::State::gone) continue;
    if (best == nullptr || edit_distance(typed, c.call) < edit_distance(typed, best->call))
      best = &c;
  }
  return best;
}

}  // namespace kv
