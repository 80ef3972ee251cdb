// What every program uses of the platform: the screen grid, keys with Caps
// Lock and programmed function keys, line entry, waits, tones, the bell, the
// clock and child programs. The rules live here, so the fake and the real
// adapters behave alike.
#pragma once

#include <deque>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ports.h"
#include "platform/screen.h"

namespace kv {

inline constexpr char kEscape = 27;
inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;

// PC scan codes of extended keys (the second byte after a 0).
namespace scan {
inline constexpr unsigned char kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                               kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83, kF1 = 59,
                               kF10 = 68, kF11 = 133, kF12 = 134, kShiftTab = 15,
                               kKeypadCentre = 76;  // keypad 5 without Num Lock
}  // namespace scan

// The two-byte text of an extended key.
std::string extended_key(unsigned char scan_code);
// The scan code of function key n (1..12).
unsigned char function_key_scan(int n);

// A failure that stops the program with a message for the user
// ("File not found"). main() restores the terminal, prints it and exits 1.
class StopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// a..z to A..Z; other bytes unchanged.
std::string upper_ascii(std::string_view text);

class Console {
 public:
  explicit Console(Platform& platform);

  Screen& screen() { return screen_; }
  Platform& platform() { return platform_; }

  // --- keys ---
  // The next key, or "" when none is waiting. Never blocks. A key is one
  // CP437 byte or "\0" + scan code; programmed function keys give their text
  // one character at a time; with Caps Lock on, letters arrive in upper case.
  std::string poll_key();
  // Like poll_key(), but waits up to timeout_ms for a key first, asleep.
  // Loops that refresh something while idle (the menu clock) wait with
  // this until the refresh is due, so they never spin a core.
  std::string poll_key_for(int timeout_ms);
  // Waits for a key until the time of day reaches its next whole second,
  // when a clock on the screen changes; "" when none came by then.
  std::string poll_key_until_next_second();
  // Blocks until a key arrives.
  std::string wait_key();
  // Waits `seconds` (rounded to a whole number, halves to even) or until a
  // key is pressed; seconds <= 0 waits for a key. The key stays unread.
  void wait_seconds_or_key(double seconds);
  // True when Escape is the next key: one typed after keys not yet read
  // drops them (and any programmed text still to come), so that it acts at
  // once. Never blocks; the Escape stays unread.
  bool escape_pending();
  // Puts a key back so that the next poll or wait returns it first.
  void unread(std::string key);
  // Line entry: writes `prompt`, echoes what is typed (Backspace erases,
  // Escape clears the entry), ends on Enter with a line end; at most max_len
  // characters are taken.
  std::string read_line(std::string_view prompt, size_t max_len = 255);
  void set_caps_lock(bool on) { caps_lock_ = on; }
  bool caps_lock() const { return caps_lock_; }
  // Function key n (1..12) delivers `text` as if typed; "" restores the key.
  void program_function_key(int n, std::string text);

  // --- sound ---
  // A tone of hz for ticks; a gap (silence) for ticks. See ports.h for timing.
  void tone(double hz, float ticks);
  void gap(double silent_hz, float ticks);
  // Tones and gaps back to back as tone() and gap() would sound them one
  // after another (hz as they take it), with nothing on the screen changing
  // between them: a character's elements.
  struct Element {
    double hz;
    float ticks;
    bool silent;
  };
  void sound_run(std::span<const Element> elements);
  // Ends the sound in progress at once and drops what is queued (a request
  // of exactly 0 ticks).
  void cut_sound();
  // Rings once the tone output is idle.
  void bell();

  // --- time ---
  LocalTime now() { return platform_.clock.now(); }
  // Seconds since midnight as the PC timer gives them: 18.2 steps a second.
  float timer();
  // "dd/mm/yyyy" and "hh:mm:ss".
  std::string date_text();
  std::string time_text();

  // --- programs ---
  // Runs a sibling program with the terminal and audio device handed over,
  // then redraws. Returns its exit status, or -1 with `error` set.
  int run_child(const std::string& program, const std::vector<std::string>& args,
                std::string& error);

  // Shows the grid now (done before every wait and every tone).
  void present() { platform_.display.present(screen_); }

 private:
  std::string next_key(int timeout_ms);
  void drop_all_but_escapes();

  Platform& platform_;
  Screen screen_;
  std::deque<std::string> pending_;  // unread keys and programmed text
  std::map<unsigned char, std::string> function_keys_;
  static constexpr size_t kMaxRun = 12;  // handed over at once
  bool caps_lock_ = false;
  bool cut_last_ = true;  // nothing sounds: no request since the start or the last cut
};

// The PC timer value for a time of day: whole timer steps (1193182 / 65536
// a second) since midnight, as seconds in single precision.
float timer_value(double seconds_since_midnight);

}  // namespace kv
