/*
 * Sits between the programs and the platform's keyboard, display, tone output, clock and launcher.
 * The reads and waits for keys come down to one private routine, which shows the grid, serves the
 * queue of waiting keys and only then asks the keyboard. That queue is shared: put-back keys enter
 * at its front, the rest of a programmed function key's text at its end, and a newly typed Escape
 * empties it of everything but Escapes. The sound calls also show the grid first, and they share a
 * flag telling whether the last request was a cut.
 */
#include "platform/console.h"

#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/ticks.h"

namespace kv {

namespace {
constexpr int kCutHz = 37;  // a cut sounds nothing; any valid frequency does
// Waits for a key sleep until it comes; this only bounds one sleep. A
// screen left waiting should not wake for nothing: an hour.
constexpr int kLongWaitMs = 3'600'000;
}  // namespace

// The zero byte is built by count because a "\0" literal converted to a string would stop at the
// zero and come out empty.
std::string extended_key(unsigned char scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// F1 to F10 have consecutive codes, so n = 3 gives 59 + 2 = 61; F11 and F12 stand apart. Any n
// outside 1..11 yields the F12 code, so callers check the range first.
unsigned char function_key_scan(int n) {
  if (n >= 1 && n <= 10) return static_cast<unsigned char>(scan::kF1 + n - 1);
  return n == 11 ? scan::kF11 : scan::kF12;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Console::Console(Platform& platform) : platform_(platform) {}

void Console::program_function_key(int n, std::string text) {
  if (n < 1 || n > 12) return;
  if (text.empty()) {
    // Empty text is never stored, which lets next_key() take the first character of a programmed
    // text without checking.
    function_keys_.erase(function_key_scan(n));
  } else {
    function_keys_[function_key_scan(n)] = std::move(text);
  }
}

void Console::drop_all_but_escapes() {
  std::erase_if(pending_, [](const std::string& k) { return k != std::string(1, kEscape); });
}

bool Console::escape_pending() {
  if (platform_.keyboard.escape_waiting()) {
    drop_all_but_escapes();
    return true;
  }
  // An Escape put back: what stands before it goes.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (*it == std::string(1, kEscape)) {
      // The range ends before the Escape, so it becomes the front of the queue and what follows it
      // stays.
      pending_.erase(pending_.begin(), it);
      return true;
    }
  }
  return false;
}

std::string Console::next_key(int timeout_ms) {
  present();
  // An Escape typed meanwhile goes before what was put back or programmed.
  if (!pending_.empty() && platform_.keyboard.escape_waiting()) drop_all_but_escapes();
  // Tested again because the drop above may have emptied the queue; the typed Escape then comes
  // from the keyboard read below.
  if (!pending_.empty()) {
    std::string k = std::move(pending_.front());
    pending_.pop_front();
    return k;
  }
  std::string k = platform_.keyboard.read_key(timeout_ms);
  if (k.size() == 2 && k[0] == '\0') {
    auto it = function_keys_.find(static_cast<unsigned char>(k[1]));
    if (it != function_keys_.end()) {
      // The first character is returned at once and the others are queued: "CQ DE" returns C and
      // leaves Q, space, D, E. The queue is empty here, so their order holds. Both paths return
      // before the Caps Lock step, so programmed text keeps its case.
      for (size_t i = 1; i < it->second.size(); ++i) pending_.emplace_back(1, it->second[i]);
      return std::string(1, it->second[0]);
    }
    return k;
  }
  if (caps_lock_ && k.size() == 1) {
    unsigned char c = static_cast<unsigned char>(k[0]);
    if (c >= 'a' && c <= 'z') k[0] = static_cast<char>(c - 'a' + 'A');
    if (c == cp437_byte(U'ñ')) k[0] = U'Ñ'_cp437;  // as a Spanish keyboard does
  }
  return k;
}

std::string Console::poll_key() {
  return next_key(0);
}

std::string Console::poll_key_for(int timeout_ms) {
  return next_key(timeout_ms < 0 ? 0 : timeout_ms);
}

std::string Console::poll_key_until_next_second() {
  const double t = now().seconds_since_midnight;
  // Rounded up so that the wait does not end just before the second turns: at 12.25 s it is 750
  // ms, at exactly 12 s the full 1000.
  const double left_ms = std::ceil((std::floor(t) + 1.0 - t) * 1000.0);
  return poll_key_for(left_ms < 1 ? 1 : left_ms > 1000 ? 1000 : static_cast<int>(left_ms));
}

// An empty key here only means that one long sleep ran out, so the loop sleeps again.
std::string Console::wait_key() {
  for (;;) {
    std::string k = next_key(kLongWaitMs);
    if (!k.empty()) return k;
  }
}

// Goes to the front, so several keys must be put back last one first. An empty key is refused
// because readers would take it for a timeout.
void Console::unread(std::string key) {
  if (!key.empty()) pending_.push_front(std::move(key));
}

void Console::wait_seconds_or_key(double seconds) {
  if (!pending_.empty()) return;
  // In the default rounding mode 2.5 becomes 2 and 0.5 becomes 0, which, like NaN, turns into a
  // wait for a key.
  double whole = std::isnan(seconds) ? 0.0 : std::nearbyint(seconds);
  if (whole <= 0) {
    unread(wait_key());
    return;
  }
  // Measured on the time of day, which wraps at midnight.
  double start = now().seconds_since_midnight;
  for (;;) {
    double elapsed = now().seconds_since_midnight - start;
    // A wait begun at 86399 s and read at 1 s gives -86398, corrected to 2 s elapsed.
    if (elapsed < 0) elapsed += 86400.0;
    if (elapsed >= whole) return;
    // In double: a wait of 1E+38 s from a damaged file overflows an int.
    const double left_ms = std::ceil((whole - elapsed) * 1000.0);
    const int slice = left_ms < kLongWaitMs ? static_cast<int>(left_ms) : kLongWaitMs;
    std::string k = next_key(slice);
    if (!k.empty()) {
      unread(std::move(k));
      return;
    }
  }
}

std::string Console::read_line(std::string_view prompt, size_t max_len) {
  screen_.print(prompt);
  std::string text;
  size_t shown = 0;  // characters of the entry on the screen
  const int start_row = screen_.row(), start_col = screen_.col();
  bool was_visible = screen_.cursor_visible();
  screen_.set_cursor_visible(true);
  for (;;) {
    std::string k = wait_key();
    if (k.size() != 1) continue;  // extended keys do nothing here
    char c = k[0];
    if (c == kEnter) break;
    if (c == kBackspace || c == 127) {
      if (text.empty()) continue;
      text.pop_back();
    } else if (c == kEscape) {
      text.clear();
    } else if (static_cast<unsigned char>(c) >= 32) {
      // The unsigned test above admits CP437 bytes from 128 up, such as ñ, which a signed char
      // holds as negative. Once the entry is full, further characters are ignored, but Backspace,
      // Escape and Enter still work.
      if (text.size() >= max_len) continue;
      text += c;
    } else {
      continue;
    }
    // Redraw the entry from where it started; erase all that is no longer
    // there (Escape may have emptied a long entry).
    screen_.locate(start_row, start_col);
    for (char t : text) screen_.print(std::string_view(&t, 1));
    // The cursor is noted before the blanks go out and put back after them. Escape on "ABCDEF"
    // prints six blanks and returns to the start of the entry.
    const int row = screen_.row(), col = screen_.col();
    for (size_t i = text.size(); i < shown; ++i) screen_.print(" ");
    screen_.locate(row, col);
    shown = text.size();
  }
  screen_.newline();
  screen_.set_cursor_visible(was_visible);
  return text;
}

void Console::tone(double hz, float ticks) {
  present();
  cut_last_ = ticks == 0.0f;
  platform_.tone.sound(ToneRequest{tone_hz(hz), ticks, false});
}

void Console::gap(double silent_hz, float ticks) {
  present();
  cut_last_ = ticks == 0.0f;
  platform_.tone.sound(ToneRequest{tone_hz(silent_hz), ticks, true});
}

void Console::sound_run(std::span<const Element> elements) {
  present();
  // Requests go out in batches of at most kMaxRun, so 15 elements are sent as 12 and then 3. An
  // empty run sends nothing and leaves the cut flag as it was.
  ToneRequest requests[kMaxRun];
  size_t n = 0;
  for (const Element& e : elements) {
    requests[n++] = ToneRequest{tone_hz(e.hz), e.ticks, e.silent};
    cut_last_ = e.ticks == 0.0f;
    if (n == kMaxRun) {
      platform_.tone.sound_each({requests, n});
      n = 0;
    }
  }
  if (n > 0) platform_.tone.sound_each({requests, n});
}

void Console::cut_sound() {
  present();
  if (cut_last_) return;  // nothing has sounded since the last cut
  cut_last_ = true;
  platform_.tone.sound(ToneRequest{kCutHz, 0.0f, true});
}

void Console::bell() {
  present();
  // Draining first keeps the bell from ringing over tones still sounding.
  platform_.tone.drain();
  platform_.display.bell();
}

float timer_value(double seconds_since_midnight) {
  const double step_hz = static_cast<double>(kTimerHz) / 65536.0;
  // The floor makes the value move in whole steps: 1.0 s is 18.2 steps, cut to 18, which gives
  // about 0.9887 s.
  double steps = std::floor(seconds_since_midnight * step_hz);
  return static_cast<float>(steps / step_hz);
}

float Console::timer() {
  return timer_value(now().seconds_since_midnight);
}

std::string Console::date_text() {
  LocalTime t = now();
  char buf[16];
  // The remainders bound the width of each field, so the text fits the buffer whatever the clock
  // returns.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day % 100, t.month % 100, t.year % 10000);
  return buf;
}

std::string Console::time_text() {
  auto s = static_cast<long>(now().seconds_since_midnight);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

// Queued sound finishes before the audio device is released, and both device and terminal are
// given up before the child starts. They are taken back in reverse order whatever the status, so a
// failed launch also leaves the console usable.
int Console::run_child(const std::string& program, const std::vector<std::string>& args,
                       std::string& error) {
  present();
  platform_.tone.drain();
  platform_.tone.release();
  platform_.display.suspend();
  int status = platform_.launcher.run(program, args, error);
  platform_.display.resume();
  platform_.tone.reacquire();
  return status;
}

}  // namespace kv
