#include "transmit/keyboard_sending.h"

#include "morse/sounder.h"
#include "transmit/idle_poll.h"
#include "transmit/send_screen.h"

namespace kv {

namespace {

const std::string kEscapeKey(1, kEscape);

// Typed keys want their tone at once; the screens around are scheduled.
class InteractiveSound {
 public:
  explicit InteractiveSound(Session& s) : tone_(s.console.platform().tone) {
    tone_.use_profile(SoundProfile::interactive);
  }
  ~InteractiveSound() { tone_.use_profile(SoundProfile::scheduled); }
  InteractiveSound(const InteractiveSound&) = delete;
  InteractiveSound& operator=(const InteractiveSound&) = delete;

 private:
  ToneOutput& tone_;
};

bool reached_status_rows(Session& s) {
  return s.screen().row() >= kStatusTopRow;
}

// AR and KN begin with a blank, so they stand apart from the text before.
void send_keyed(Session& s, const std::string& key) {
  if (key == "!" || key == "$") s.screen().print(" ");
  send_morse_char(s, key);
}

// Sends memory `index` (0..7) character by character, taking one key between
// two characters: Escape cuts the memory, "+" and "-" change the speed for
// the characters that follow, anything else is dropped.
void send_memory(Session& s, size_t index) {
  const std::string text = s.settings.memories[index];  // edits cannot reach it
  Screen& sc = s.screen();
  for (char ch : text) {
    if (ch == ' ') {
      sc.print(" ");
      send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
    }
    const std::string key = s.console.poll_key();
    if (key == kEscapeKey) {
      s.console.cut_sound();
      build_send_screen(s);
      return;
    }
    if (key == "-") speed_down(s);
    if (key == "+") speed_up(s);
    send_keyed(s, prosign_key(std::string(1, ch)));
    // A full sending area starts afresh; the message goes on at row 19, as a
    // message cut in the middle would go out on the air unfinished.
    if (reached_status_rows(s)) build_send_screen(s);
  }
  sc.newline();
  if (reached_status_rows(s)) build_send_screen(s);
}

}  // namespace

std::string prosign_key(std::string key) {
  if (key == "r") return "!";
  if (key == "s") return "$";
  if (key == "t") return "%";
  return key;
}

void keyboard_sending(Session& s) {
  const InteractiveSound interactive(s);
  build_send_screen(s);
  Screen& sc = s.screen();
  for (;;) {
    s.console.set_caps_lock(true);
    const std::string key = poll_idle_key(s);
    if (key.empty()) {
      wait_for_key(s);
      continue;
    }
    if (key == kEscapeKey) {
      s.console.cut_sound();
      return;
    }
    // The operator's own pause is the word gap: the blank is only echoed.
    if (key == " ") sc.print(" ");
    if (key == "-") {
      speed_down(s);
      continue;
    }
    if (key == "+") {
      speed_up(s);
      continue;
    }
    if (key.size() == 1 && key[0] >= 'j' && key[0] <= 'q') {
      send_memory(s, static_cast<size_t>(key[0] - 'j'));
      continue;
    }
    // Enter keys the hyphen: typed, "-" is a speed key.
    const std::string c = key == std::string(1, kEnter) ? std::string("-") : prosign_key(key);
    send_keyed(s, c);
    if (c == "-" || c == "$" || c == ".") sc.newline();
    if (reached_status_rows(s)) build_send_screen(s);
  }
}

}  // namespace kv
