#include "transmit/keyboard_sending.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "paddle/fist_meter.h"
#include "paddle/key_input.h"
#include "paddle/morse_decoder.h"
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

// The working speed as the key's keyer takes it: whole words a minute.
int key_wpm(const PracticeSettings& st) {
  const float wpm = text_speed(st.dot_ticks);
  if (!(wpm >= 1.0f)) return 1;
  return wpm > 99.0f ? 99 : static_cast<int>(wpm + 0.5f);
}

// With a point, as echo practice's summary shows its figures.
std::string number(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A length's mean; "-" when not measured (no word gap yet).
std::string mean(const Spread& sp, int decimals) {
  return sp.count == 0 ? "-" : number(sp.mean, decimals);
}

// A spread as "±N %"; "-" when not measured.
std::string percent(const Spread& sp) {
  if (sp.count < 2) return "-";
  return "±" + number(100.0 * sp.cv, 0) + " %";
}

// What the operator sends with the key, read back and shown where typed
// characters appear, each character as it ends.
class KeyEcho {
 public:
  KeyEcho(Session& s, KeyedInput& key) : s_(s), key_(key), decoder_(key_wpm(s.settings)) {
    key_.set_wpm(key_wpm(s.settings));
  }

  // Shows what the edges that came and the silence since have completed.
  void show() {
    while (const std::optional<KeyEdge> e = key_.next_edge(0)) {
      const std::string text = decoder_.edge(*e);
      fist_.edge(*e, text);
      print(text);
    }
    const std::string text = decoder_.idle(key_.now_ns());
    fist_.idle(text);
    print(text);
  }

  // How long the keyboard may be waited for before the silence ends a
  // character or a word; an edge that comes ends the wait sooner.
  int wait_ms() const {
    constexpr int64_t kLongNs = 60'000'000'000;
    const int64_t now = key_.now_ns();
    const int64_t left = std::min(decoder_.next_idle_due_ns(now) - now, kLongNs);
    return static_cast<int>((left + 999'999) / 1'000'000);
  }

  void speed_changed() { key_.set_wpm(key_wpm(s_.settings)); }

  // Escape: what was sent is read to its end, and the key line opens (the
  // key is dead from then on: nothing more to read).
  void end() {
    show();
    key_.release();
    const std::string text = decoder_.idle(std::numeric_limits<int64_t>::max() / 2);
    fist_.idle(text);
    print(text);
    fist_.pause();
  }

  // The fist of this sending in one line, or "" when nothing was keyed.
  std::string fist_text() const {
    const FistFigures f = fist_.figures();
    if (f.characters == 0) return "";
    std::string text = "Puño: " + number(f.wpm, 0) + " WPM, punto " + mean(f.dot_ms, 0) + " ms (" +
                       percent(f.dot_ms) + "), raya " + mean(f.dash_ms, 0) + " ms (" +
                       percent(f.dash_ms) + "), raya:punto " + number(f.dash_dot, 1) + ", huecos " +
                       mean(f.element_gap_dots, 1) + "/" + mean(f.char_gap_dots, 1) + "/" +
                       mean(f.word_gap_dots, 1) + " puntos (" + percent(f.element_gap_dots) + "/" +
                       percent(f.char_gap_dots) + "/" + percent(f.word_gap_dots) + ")";
    std::string worst;
    for (const CharacterFist& c : fist_.worst(3)) worst += (worst.empty() ? "" : " ") + c.character;
    if (!worst.empty()) text += "; peor manipulados: " + worst;
    return text + ".";
  }

 private:
  void print(const std::string& text) {
    Screen& sc = s_.screen();
    for (char ch : text) {
      const std::string c(1, ch);
      const MorseEntry* e = s_.table->find(c);
      sc.print(e != nullptr ? e->echo : c);
      if (c == "-" || c == "$" || c == ".") sc.newline();
      if (reached_status_rows(s_)) build_send_screen(s_);
    }
  }

  Session& s_;
  KeyedInput& key_;
  MorseDecoder decoder_;
  FistMeter fist_;
};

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
  std::optional<KeyEcho> echo;
  if (KeyedInput* k = s.console.platform().keyed_input) echo.emplace(s, *k);
  for (;;) {
    s.console.set_caps_lock(true);
    if (echo) echo->show();
    const std::string key = poll_idle_key(s);
    if (key.empty()) {
      if (echo)
        s.console.unread(s.console.poll_key_for(echo->wait_ms()));
      else
        wait_for_key(s);
      continue;
    }
    if (key == kEscapeKey) {
      if (echo) echo->end();
      s.console.cut_sound();
      if (echo)
        if (const std::string fist = echo->fist_text(); !fist.empty())
          s.console.platform().display.notice(fist);
      return;
    }
    // The operator's own pause is the word gap: the blank is only echoed.
    if (key == " ") sc.print(" ");
    if (key == "-") {
      speed_down(s);
      if (echo) echo->speed_changed();
      continue;
    }
    if (key == "+") {
      speed_up(s);
      if (echo) echo->speed_changed();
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
