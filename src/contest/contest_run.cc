/*
 * Runs a timed contest in one loop on the console: each pass takes in what was keyed by hand,
 * hands due callers to the band, redraws if needed, then queues one tone of the student's message
 * and looks for a key. Keys edit the two fields or start a message, and the simulated callers
 * learn of a message only once it has been sent to its end. The QSO log, the serial number and the
 * view are shared by all these steps. When time runs out or Escape is confirmed, the log is
 * scored, saved and shown.
 */
#include "contest/contest_run.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "band/morse_voice.h"
#include "contest/contest_screen.h"
#include "contest/keyed_sending.h"
#include "copy/history_store.h"
#include "platform/ticks.h"

namespace kv {

namespace {

constexpr int kIdlePollMs = 20;
// Sendings are asked for this far ahead and passed on with the remaining delay, so one that begins
// between two passes can still start on time.
constexpr double kLookaheadS = 0.3;  // callers handed to the band this early
constexpr int kSlowestWpm = 5, kFastestWpm = 60;

// A message on its way out: the tones not yet queued, and its start and length in seconds of the
// run, from which its end is worked out.
struct Message {
  StudentMessage what;
  std::deque<ToneRequest> tones;
  double started_s = 0, length_s = 0;
};

// Holds the state of one run. It keeps references to the session and the options, so both must
// outlive it.
class ContestLoop {
 public:
  ContestLoop(Session& s, const ContestOptions& o)
      : s_(s),
        o_(o),
        run_s_(o.minutes * 60.0),
        callers_(s.console, *s.table, caller_ranges(s.settings), o.my_call, o.minutes * 60.0,
                 o.seed),
        keyed_(o.my_call) {
    view_.wpm = std::clamp(static_cast<int>(std::lround(text_speed(s.settings.dot_ticks))),
                           kSlowestWpm, kFastestWpm);
  }

  ContestResult run();

 private:
  double now_s();
  void refresh();
  void hand_over_callers();
  void take_keyed();
  bool handle(const std::string& key);  // false: the run ends
  void send(Sent kind, const std::string& text, const std::string& call = "");
  void step_sending();
  void stop_sending();
  void enter();
  void log_qso();
  void edit(const std::string& key);
  void clear_fields();
  std::string& field() { return view_.field == 0 ? view_.call : view_.number; }
  std::string serial_text() const;

  Session& s_;
  const ContestOptions& o_;
  double run_s_;
  ContestCallers callers_;
  KeyedSending keyed_;
  ContestView view_;
  std::vector<LoggedQso> log_;
  std::optional<Message> sending_;
  std::string exchange_sent_for_;  // the call the exchange went to, in this QSO
  // Goes out with the current exchange and rises only when a QSO is logged, so repeating an
  // exchange repeats the same number.
  int serial_ = 1;
  bool escape_armed_ = false;
  // `last_clock_` is -1 until the first reading, which keeps that reading from being taken for a
  // passage of midnight.
  double day_offset_ = 0, last_clock_ = -1, start_clock_ = 0;
  int shown_second_ = -1;
  bool dirty_ = true;  // the view changed since it was drawn
};

// Seconds since the run began, still rising across midnight. After 86399 a reading of 1 is more
// than an hour back, so a day is added and the clock goes on at 86401. A smaller step back is not
// taken for midnight. While `start_clock_` is 0 the result is the plain clock reading.
double ContestLoop::now_s() {
  double t = s_.console.now().seconds_since_midnight;
  if (last_clock_ >= 0 && t + day_offset_ < last_clock_ - 3600) day_offset_ += 86400;  // midnight
  last_clock_ = t + day_offset_;
  return last_clock_ - start_clock_;
}

std::string ContestLoop::serial_text() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", serial_);
  return buf;
}

// Recomputes the figures on screen from the log and the time, then draws them. The seconds left
// are rounded up, so 0 appears only when the time is over.
void ContestLoop::refresh() {
  const double t = now_s();
  const ContestScore score = score_of(log_, std::max(t, 1.0));
  view_.clock = s_.console.time_text();
  view_.seconds_left = static_cast<int>(std::ceil(run_s_ - t));
  view_.qsos = static_cast<int>(log_.size());
  // The rate of the last ten minutes, or of the run so far when shorter.
  std::vector<double> times;
  for (const LoggedQso& q : log_)
    if (q.at_s > t - 600) times.push_back(q.at_s);
  // The divisor is kept between 60 and 600 s, so a QSO in the first seconds does not show a huge
  // rate: one at 5 s gives 60 an hour, not 720. Five QSOs by 120 s give 150.
  view_.rate =
      times.empty()
          ? 0
          : static_cast<int>(
                static_cast<double>(times.size()) * 3600.0 / std::clamp(t, 60.0, 600.0) + 0.5);
  view_.score = score.score();
  draw_contest_view(s_.screen(), view_);
  s_.console.present();
}

// Keeps the callers' clock going, telling them whether a message is on the air, then passes on
// what they are about to send. A sending whose time has already come gets a delay of 0.
void ContestLoop::hand_over_callers() {
  const double t = now_s();
  if (sending_)
    callers_.student_sending(t);
  else
    callers_.tick(t);
  for (const CallerSending& c : callers_.due(t + kLookaheadS))
    if (o_.air) o_.air->transmit(c, std::max(0.0, c.at_s - t));
}

// Takes the text from a real key and, once a message is complete, updates the fields and the log
// as the matching F-key would. No tones are made here, and without a key nothing happens.
void ContestLoop::take_keyed() {
  if (!o_.keyed_text) return;
  keyed_.take(o_.keyed_text(), now_s());
  if (o_.key_active && o_.key_active()) keyed_.active(now_s());
  if (keyed_.keying()) callers_.student_sending(now_s());
  const std::optional<KeyedMessage> m = keyed_.finished(now_s());
  if (!m) return;
  // As the F-key of the same message would.
  switch (m->what.kind) {
    case Sent::closing:
      if (!view_.call.empty() && !view_.number.empty()) {
        // `log_qso` asks which caller is being worked, so it runs before the closing reaches the
        // callers below.
        log_qso();
        clear_fields();
      }
      break;
    case Sent::exchange:
      // Noted so that the next Enter goes on to the number instead of sending the exchange again.
      exchange_sent_for_ = m->what.call;
      break;
    case Sent::worked_before:
      clear_fields();
      break;
    default:
      break;
  }
  dirty_ = true;
  callers_.heard(m->what, m->end_s);
}

// Replaces any message still going out. The speed is read now, so + and - affect only later
// messages: at 20 WPM a dot is 20.95 / 20 = 1.0475 ticks. This only prepares the tones;
// `step_sending` queues them.
void ContestLoop::send(Sent kind, const std::string& text, const std::string& call) {
  if (sending_) stop_sending();
  Message m;
  m.what = {kind, call};
  const int hz = tone_hz(s_.settings.tone_hz);
  const float dot = kSpeedConstant / static_cast<float>(view_.wpm);
  for (const ToneRequest& r : morse_requests(*s_.table, text, hz, dot)) m.tones.push_back(r);
  m.length_s = requests_seconds({m.tones.begin(), m.tones.end()});
  m.started_s = now_s();
  sending_ = std::move(m);
  view_.status = "TRANSMITIENDO";
}

// Cuts the sound and drops the message without telling the callers they heard it, so a CQ stopped
// halfway brings no answers.
void ContestLoop::stop_sending() {
  if (!sending_) return;
  s_.console.cut_sound();
  sending_.reset();
  view_.status = "EMISION DETENIDA";
}

// Needs a message in `sending_`. It queues one tone per call, which lets the main loop look for
// keys between tones.
void ContestLoop::step_sending() {
  Message& m = *sending_;
  if (!m.tones.empty()) {
    const ToneRequest r = m.tones.front();
    m.tones.pop_front();
    // Through the console, which then knows there is sound to cut.
    if (r.silent)
      s_.console.gap(s_.settings.silent_hz, r.ticks);
    else
      s_.console.tone(r.hz, r.ticks);
    return;
  }
  // Everything is queued: it ends when its last tone ends.
  const double end = m.started_s + m.length_s;
  // The tones are queued but still sounding, so this waits, 20 ms at most, to keep the loop
  // responsive. A key that arrives meanwhile is put back for the main loop to read.
  if (now_s() + 1e-9 < end) {
    const int wait_ms = static_cast<int>(std::ceil((end - now_s()) * 1000));
    if (std::string key = s_.console.poll_key_for(std::min(wait_ms, kIdlePollMs)); !key.empty())
      s_.console.unread(key);
    return;
  }
  // Copied first because `m` refers into `sending_`, which the next line empties. The callers are
  // given the computed end, not the slightly later time at which it was noticed.
  const StudentMessage what = m.what;
  sending_.reset();
  view_.status.clear();
  callers_.heard(what, end);
}

// Also forgets whom the exchange went to; otherwise typing the same call again would skip its
// exchange.
void ContestLoop::clear_fields() {
  view_.call.clear();
  view_.number.clear();
  view_.field = 0;
  view_.cursor = 0;
  exchange_sent_for_.clear();
}

// Logs the fields as typed, together with what the station really sent. The fields must still be
// filled, so callers of this clear them afterwards.
void ContestLoop::log_qso() {
  LoggedQso q;
  q.when = s_.console.now();
  q.at_s = now_s();
  q.serial_sent = serial_;
  q.call = view_.call;
  q.number = view_.number;
  const Caller* c = callers_.closest(view_.call);
  // The closest caller counts as the true one only if it is being worked or its call matches to
  // some degree. Otherwise `true_call` stays empty and the QSO belongs to no station.
  if (c != nullptr &&
      (c == callers_.working() || match_call(view_.call, c->call) != CallMatch::none)) {
    q.true_call = c->call;
    q.true_number = c->serial;
  }
  log_.push_back(q);
  ++serial_;
  draw_contest_log(s_.screen(), log_);
}

// Picks the next message from the state of the fields: no call sends CQ, a call with ? is sent as
// it stands, a new call gets the exchange, a missing number is asked for again, and a full pair is
// logged and thanked. Correcting the call after the exchange sends the exchange anew, since it no
// longer equals `exchange_sent_for_`.
void ContestLoop::enter() {
  const std::string call = view_.call;
  if (call.empty()) return send(Sent::cq, "CQ TEST " + o_.my_call);
  if (call.find('?') != std::string::npos) return send(Sent::his_call, call, call);
  if (exchange_sent_for_ != call) {
    exchange_sent_for_ = call;
    view_.field = 1;
    view_.cursor = static_cast<int>(view_.number.size());
    return send(Sent::exchange, call + " 5NN " + serial_text(), call);
  }
  if (view_.number.empty()) return send(Sent::again, "AGN");
  log_qso();
  clear_fields();
  send(Sent::closing, "TU " + o_.my_call);
}

// Applies one key, which must not be empty, to the current field. Characters the field does not
// take and those beyond its width are ignored.
void ContestLoop::edit(const std::string& key) {
  std::string& f = field();
  const size_t width = view_.field == 0 ? kCallFieldCols : kNumberFieldCols;
  int& cur = view_.cursor;
  cur = std::clamp(cur, 0, static_cast<int>(f.size()));
  // Special keys arrive as two bytes, a zero and then the scan code.
  if (key.size() == 2 && key[0] == 0) {
    const auto code = static_cast<unsigned char>(key[1]);
    if (code == scan::kLeft && cur > 0) --cur;
    if (code == scan::kRight && cur < static_cast<int>(f.size())) ++cur;
    if (code == scan::kHome) cur = 0;
    if (code == scan::kEnd) cur = static_cast<int>(f.size());
    if (code == scan::kDelete && cur < static_cast<int>(f.size()))
      f.erase(static_cast<size_t>(cur), 1);
    if (code == scan::kUp || code == scan::kDown) {
      view_.field = 1 - view_.field;
      view_.cursor = static_cast<int>(field().size());
    }
    return;
  }
  const char c = key[0];
  if (c == kBackspace || c == 127) {
    if (cur > 0) f.erase(static_cast<size_t>(--cur), 1);
    return;
  }
  // Space switches fields, with the cursor at the end of the other one, so it never becomes part
  // of a call.
  if (c == ' ' || c == '\t') {
    view_.field = 1 - view_.field;
    view_.cursor = static_cast<int>(field().size());
    return;
  }
  const char u = upper_ascii(std::string(1, c))[0];
  const bool fits = view_.field == 0
                        ? ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' || u == '?')
                        : (u >= '0' && u <= '9');
  if (!fits || f.size() >= width) return;
  f.insert(static_cast<size_t>(cur), 1, u);
  ++cur;
}

bool ContestLoop::handle(const std::string& key) {
  if (key.empty()) return true;
  // Escape during a message stops it and arms the exit; a second one ends the run. When nothing is
  // being sent the first only arms. Any other key disarms it again.
  if (key[0] == kEscape) {
    if (sending_) {
      stop_sending();
      escape_armed_ = true;
      view_.status = "EMISION DETENIDA; ESC OTRA VEZ TERMINA EL CONCURSO";
      return true;
    }
    if (escape_armed_) return false;
    escape_armed_ = true;
    view_.status = "ESC OTRA VEZ TERMINA EL CONCURSO";
    return true;
  }
  escape_armed_ = false;
  if (key.size() == 2 && key[0] == 0) {
    const auto code = static_cast<unsigned char>(key[1]);
    if (code >= scan::kF1 && code < scan::kF1 + 8) {
      const std::string& my = o_.my_call;
      switch (code - scan::kF1 + 1) {
        case 1:
          send(Sent::cq, "CQ TEST " + my);
          break;
        case 2:
          // Marks the exchange as sent, so a following Enter asks for the number or logs the QSO.
          exchange_sent_for_ = view_.call;
          send(Sent::exchange, view_.call + " 5NN " + serial_text(), view_.call);
          break;
        case 3:
          // TU goes out even when a field is empty, but only a complete pair is logged.
          if (!view_.call.empty() && !view_.number.empty()) {
            log_qso();
            clear_fields();
          }
          send(Sent::closing, "TU " + my);
          break;
        case 4:
          send(Sent::my_call, my);
          break;
        case 5:
          send(Sent::his_call, view_.call, view_.call);
          break;
        case 6:
          // Sent before the fields are cleared, because the message carries the call.
          send(Sent::worked_before, "B4", view_.call);
          clear_fields();
          break;
        case 7:
          send(Sent::query, "?");
          break;
        case 8:
          send(Sent::again, "AGN");
          break;
      }
      return true;
    }
    edit(key);
    return true;
  }
  if (key[0] == kEnter) {
    enter();
    return true;
  }
  // Caught before `edit`, so these keys change the speed in either field. The key's keyer is told
  // the clamped value.
  if (key == "+" || key == "-") {
    view_.wpm = std::clamp(view_.wpm + (key == "+" ? 1 : -1), kSlowestWpm, kFastestWpm);
    if (o_.key_wpm) o_.key_wpm(view_.wpm);
    return true;
  }
  edit(key);
  return true;
}

ContestResult ContestLoop::run() {
  Console& con = s_.console;
  // With the start at 0 the first call returns the raw clock, which then becomes the start of the
  // run.
  start_clock_ = 0;
  start_clock_ = now_s();
  const LocalTime started = con.now();
  con.platform().tone.use_profile(SoundProfile::interactive);
  draw_contest_frame(s_.screen(), o_.my_call, o_.minutes);
  draw_contest_log(s_.screen(), log_);
  view_.status = "F1 O ENTER LLAMA CQ";
  for (;;) {
    if (now_s() >= run_s_) {
      stop_sending();
      break;
    }
    take_keyed();
    hand_over_callers();
    const int second = static_cast<int>(now_s());
    if (second != shown_second_ || dirty_) {
      shown_second_ = second;
      dirty_ = false;
      refresh();
    }
    std::string key;
    const bool was_sending = sending_.has_value();
    if (sending_) {
      // With Escape waiting, no further tone is queued before the message is cut.
      if (con.escape_pending()) {
        key = con.poll_key();
      } else {
        step_sending();
        key = con.poll_key();
      }
    } else {
      if (o_.air) o_.air->idle();
      key = con.poll_key_for(kIdlePollMs);
    }
    // The screen was drawn earlier in this pass, so a change made by a key, or by a message
    // starting or ending, is kept for the next one.
    dirty_ = dirty_ || !key.empty() || was_sending != sending_.has_value();
    if (!handle(key)) {
      stop_sending();
      break;
    }
  }
  con.platform().tone.use_profile(SoundProfile::scheduled);
  if (o_.air) o_.air->end();

  ContestResult result;
  result.log = log_;
  // The loop notices the end slightly late, so the length is capped at the planned time; a run
  // ended by Escape counts its shorter length.
  const double length_s = std::min(now_s(), run_s_);
  result.score = score_of(log_, std::max(length_s, 1.0));
  for (const Caller& c : callers_.callers())
    if (!c.worked) result.unworked.push_back(c.call);

  // The speed recorded is the one in use at the end: 20 WPM raised by two and lowered by three is
  // stored as 19.
  RunFacts facts{o_.my_call, started, o_.minutes, view_.wpm, o_.version};
  ScoreFacts shown{result.score, {}, result.unworked, "", ""};
  for (const LoggedQso& q : log_)
    if (!q.right()) shown.wrong.push_back(q);
  // Another run's log of the same minute is kept: this one takes the next number.
  std::string name = cabrillo_file_name(started);
  // If the 1200 log and its -2 exist, this run's log is named with -3.
  for (int n = 2; n < 100 && con.platform().files.kind(s_.folder / name) != Files::Kind::missing;
       ++n)
    name = cabrillo_file_name(started, n);
  const FileResult saved =
      con.platform().files.save_file(s_.folder / name, cabrillo_log(facts, log_));
  if (saved.ok()) {
    result.cabrillo_name = name;
    shown.cabrillo_line = "REGISTRO CABRILLO: " + name;
  } else {
    shown.cabrillo_line = "NO SE PUDO GRABAR " + name + ": " + saved.reason;
  }
  if (o_.history) {
    std::string error;
    // A failed write is reported on the score screen and does not end the run in an error.
    if (!append_contest_line(*o_.history, make_contest_record(facts, result.score), error))
      shown.history_line = "NO SE ANOTO EL HISTORIAL: " + error;
  }
  draw_score_screen(s_.screen(), shown);
  con.wait_key();
  return result;
}

}  // namespace

// Accepts up to three digits with a value from 1 to 480. So "1.5" fails at its point, "-3" at its
// sign and "481" at the limit. `notice` is emptied first, so it never keeps an earlier message.
int contest_minutes(const std::string& text, std::string& notice) {
  notice.clear();
  if (text.empty()) return kDefaultContestMinutes;
  int n = 0;
  bool ok = text.size() <= 3;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    n = n * 10 + (c - '0');
  }
  if (ok && n >= 1 && n <= kLongestContestMinutes) return n;
  notice = "--concurso: \"" + text + "\" no son minutos (1 a " +
           std::to_string(kLongestContestMinutes) + "); el concurso dura " +
           std::to_string(kDefaultContestMinutes);
  return kDefaultContestMinutes;
}

// Needs 3 to 12 letters, digits or slashes, with at least one digit and no slash at either end.
// EA8/G3ABC passes; NODIGIT and /EA4ZZ do not.
std::string contest_call(const std::string& text, std::string& notice) {
  notice.clear();
  if (text.empty()) return "Q0XYZ";
  const std::string call = upper_ascii(text);
  bool ok = call.size() >= 3 && call.size() <= 12 &&
            call.find_first_of("0123456789") != std::string::npos && call.front() != '/' &&
            call.back() != '/';
  for (char c : call) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/');
  if (ok) return call;
  notice = "KV_CALL: \"" + text + "\" no es un indicativo; se usa Q0XYZ";
  return "Q0XYZ";
}

bool append_contest_line(HistoryStore& store, const ContestRecord& record, std::string& error) {
  const std::string old = store.read_all();
  std::string text;
  // Closes an unfinished last line, so the new record does not run on from it.
  if (!old.empty() && old.back() != '\n') text += '\n';
  if (old.find(kContestHeader) == std::string::npos) text += std::string(kContestHeader) + '\n';
  text += contest_line(record) + '\n';
  return store.append(text, error);
}

// The loop object lives until `run` returns, so the references it holds stay valid throughout.
ContestResult run_contest(Session& s, const ContestOptions& options) {
  return ContestLoop(s, options).run();
}

}  // namespace kv
