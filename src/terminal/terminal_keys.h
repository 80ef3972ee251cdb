// Turns what a terminal sends into PC key codes (see Keyboard in ports.h): one
// CP437 byte, or "\0" + scan code for an extended key. Fed the terminal's
// bytes with their arrival times (escape sequences, Alt combinations, UTF-8),
// or keys a terminal library decoded, so it can be tested without a terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Keys the terminal library decodes from its terminal description. Function
// keys are f1 + n - 1; f13 and above (the shifted and controlled ones some
// terminals report) count as the plain key.
enum class TermKey : int {
  up = 1,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  backspace,
  enter,
  back_tab,
  keypad_centre,
  f1 = 100,  // f1..f48
};

inline TermKey function_term_key(int n) {
  return static_cast<TermKey>(static_cast<int>(TermKey::f1) + n - 1);
}

// The PC code of a key the terminal library decoded; "" for one the PC has no
// code for.
std::string pc_key_for(TermKey key);

// PC scan code for Alt with a letter (Alt+A is 30), 0 for other characters.
unsigned char alt_letter_scan(char c);

// Assembles keys from a stream of input bytes, each with its arrival time
// (ns on a monotonic clock). A byte belongs to the Escape, sequence or UTF-8
// character before it only when it arrived within kFollowUpNs of the byte
// before it: Escape and then a key typed later are two keys, never Alt+key.
// After each feed, take() what is ready; while pending() is true the input
// stopped inside a sequence, and settle() at settle_at_ns() or later decides.
//
// An Escape drops every key queued before it but other Escapes, so that it is
// the next key taken however much was typed ahead.
class KeyDecoder {
 public:
  // The escape delay: how far apart the bytes of one key may arrive.
  static constexpr int64_t kFollowUpNs = 25'000'000;

  void feed_byte(uint8_t byte, int64_t at_ns);
  // A byte that arrived together with the one before it.
  void feed_byte(uint8_t byte) { feed_byte(byte, last_ns_); }
  void feed_key(TermKey key);
  // No more input came: a lone Escape becomes 27, a cut sequence is dropped
  // (so a stray sequence never reads as Escape), a cut UTF-8 lead byte is
  // taken as Latin-1.
  void timed_out();
  // The time is now_ns and no byte arrived since the last one fed: what is
  // pending is decided once its follow-up can no longer come.
  void settle(int64_t now_ns);
  // When settle() will decide what is pending.
  int64_t settle_at_ns() const { return last_ns_ + kFollowUpNs + 1; }

  bool pending() const { return state_ != State::idle; }
  bool ready() const { return !keys_.empty(); }
  // True when the next key is Escape (then every key before the last Escape
  // is one too).
  bool escape_next() const { return !keys_.empty() && keys_.front() == std::string(1, '\x1b'); }
  // The next key; "" when none is ready.
  std::string take();

  // The progressive keyboard protocol (kitty's "CSI ... u" keys with their
  // releases; the modes asked for are disambiguate, event types, alternate
  // keys and all keys as escape codes). Its keys are read as the PC keys
  // they are; a release is no key; the keys of `event_codes` (kitty key
  // codes: 57442 left Ctrl, 57448 right Ctrl, 32 space) become events.
  struct KeyEvent {
    int code = 0;
    bool down = false;
    int64_t at_ns = 0;
    bool operator==(const KeyEvent&) const = default;
  };
  void set_event_codes(std::vector<int> codes) { event_codes_ = std::move(codes); }
  std::vector<KeyEvent> take_events() { return std::exchange(events_, {}); }
  // The terminal's answers: to "CSI ? u" (it speaks the protocol) and to
  // "CSI c" (its device attributes, which every terminal sends).
  bool protocol_answered() const { return protocol_answered_; }
  bool attributes_answered() const { return attributes_answered_; }
  void forget_answers() { protocol_answered_ = attributes_answered_ = false; }
  // Ctrl+C arrived as a protocol key: no longer a signal from the terminal.
  bool take_interrupt() { return std::exchange(interrupt_, false); }

 private:
  enum class State { idle, escape, csi, ss3, linux_fkey, utf8 };

  void plain_byte(uint8_t byte);
  void codepoint(char32_t cp);
  void alt_byte(uint8_t byte);
  void end_csi(uint8_t final_byte);
  void end_ss3(uint8_t final_byte);
  void end_progressive_key();
  void utf8_byte(uint8_t byte);
  void emit(std::string key);
  void emit_scan(unsigned char scan);

  State state_ = State::idle;
  std::string params_;         // parameter bytes of a CSI or SS3 sequence
  std::string utf8_;           // bytes of a UTF-8 sequence so far
  size_t utf8_len_ = 0;        // its expected length
  bool discard_utf8_ = false;  // the sequence came with Alt: dropped
  int64_t last_ns_ = 0;        // arrival of the last byte fed
  std::deque<std::string> keys_;
  std::vector<int> event_codes_;
  std::vector<KeyEvent> events_;
  bool protocol_answered_ = false, attributes_answered_ = false, interrupt_ = false;
};

}  // namespace kv
