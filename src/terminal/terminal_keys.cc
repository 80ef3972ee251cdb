#include "terminal/terminal_keys.h"

#include <algorithm>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"

namespace kv {

namespace {

constexpr size_t kMaxParams = 32;  // longer parameter strings are no key we know

// The first number of a CSI parameter string ("15;2" gives 15); 1 when absent.
int first_param(const std::string& params) {
  int n = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';' || c == ':') break;
    if (c < '0' || c > '9' || n > 999) return -1;
    n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : 1;
}

// Final bytes shared by CSI and SS3 forms: arrows, Home, End, F1-F4.
std::string common_final(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return extended_key(scan::kUp);
    case 'B':
      return extended_key(scan::kDown);
    case 'C':
      return extended_key(scan::kRight);
    case 'D':
      return extended_key(scan::kLeft);
    case 'H':
      return extended_key(scan::kHome);
    case 'F':
      return extended_key(scan::kEnd);
    case 'E':
      return extended_key(scan::kKeypadCentre);
    case 'P':
      return extended_key(function_key_scan(1));
    case 'Q':
      return extended_key(function_key_scan(2));
    case 'R':
      return extended_key(function_key_scan(3));
    case 'S':
      return extended_key(function_key_scan(4));
    default:
      return {};
  }
}

// "CSI n ~" keys of the xterm, VT220, rxvt and Linux console families.
std::string tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return extended_key(scan::kHome);
    case 2:
      return extended_key(scan::kInsert);
    case 3:
      return extended_key(scan::kDelete);
    case 4:
    case 8:
      return extended_key(scan::kEnd);
    case 5:
      return extended_key(scan::kPgUp);
    case 6:
      return extended_key(scan::kPgDn);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return extended_key(function_key_scan(n - 10));
  if (n >= 17 && n <= 21) return extended_key(function_key_scan(n - 11));
  if (n == 23 || n == 24) return extended_key(function_key_scan(n - 12));
  return {};
}

}  // namespace

std::string pc_key_for(TermKey key) {
  switch (key) {
    case TermKey::up:
      return extended_key(scan::kUp);
    case TermKey::down:
      return extended_key(scan::kDown);
    case TermKey::left:
      return extended_key(scan::kLeft);
    case TermKey::right:
      return extended_key(scan::kRight);
    case TermKey::home:
      return extended_key(scan::kHome);
    case TermKey::end:
      return extended_key(scan::kEnd);
    case TermKey::page_up:
      return extended_key(scan::kPgUp);
    case TermKey::page_down:
      return extended_key(scan::kPgDn);
    case TermKey::insert:
      return extended_key(scan::kInsert);
    case TermKey::del:
      return extended_key(scan::kDelete);
    case TermKey::backspace:
      return std::string(1, kBackspace);
    case TermKey::enter:
      return std::string(1, kEnter);
    case TermKey::back_tab:
      return extended_key(scan::kShiftTab);
    case TermKey::keypad_centre:
      return extended_key(scan::kKeypadCentre);
    default:
      break;
  }
  int n = static_cast<int>(key) - static_cast<int>(TermKey::f1) + 1;
  if (n < 1 || n > 48) return {};
  return extended_key(function_key_scan((n - 1) % 12 + 1));
}

unsigned char alt_letter_scan(char c) {
  static constexpr const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr unsigned char kFirst[] = {16, 30, 44};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i] != '\0'; ++i)
      if (kRows[r][i] == c) return static_cast<unsigned char>(kFirst[r] + i);
  return 0;
}

void KeyDecoder::emit(std::string key) {
  if (key.empty()) return;
  // Typed ahead and not yet taken: an Escape means none of it is wanted,
  // but an Escape before it still counts (twice leaves a sending screen).
  if (key.size() == 1 && key[0] == kEscape)
    std::erase_if(keys_, [](const std::string& k) { return k.size() != 1 || k[0] != kEscape; });
  keys_.push_back(std::move(key));
}

void KeyDecoder::emit_scan(unsigned char scan_code) {
  emit(extended_key(scan_code));
}

std::string KeyDecoder::take() {
  if (keys_.empty()) return {};
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void KeyDecoder::feed_key(TermKey key) {
  // A key decoded whole ends whatever was pending: after an Escape it is the
  // key pressed with Alt, which counts as the plain key.
  if (state_ == State::utf8) {
    timed_out();
  } else {
    state_ = State::idle;
  }
  emit(pc_key_for(key));
}

void KeyDecoder::settle(int64_t now_ns) {
  if (pending() && now_ns >= settle_at_ns()) timed_out();
}

void KeyDecoder::feed_byte(uint8_t byte, int64_t at_ns) {
  // Too late to be part of what was pending: that ends on its own first.
  if (pending() && at_ns >= settle_at_ns()) timed_out();
  if (at_ns > last_ns_) last_ns_ = at_ns;
  switch (state_) {
    case State::idle:
      plain_byte(byte);
      return;
    case State::escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::csi : State::ss3;
        params_.clear();
      } else if (byte == 0x1B) {
        emit(std::string(1, kEscape));  // Escape twice: the second may start a sequence
      } else {
        state_ = State::idle;
        alt_byte(byte);
      }
      return;
    case State::csi:
    case State::ss3:
      if (state_ == State::csi && params_.empty() && byte == '[') {
        state_ = State::linux_fkey;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if (params_.size() <= kMaxParams) params_ += static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        State s = state_;
        state_ = State::idle;
        if (params_.size() > kMaxParams) return;
        if (s == State::csi) {
          end_csi(byte);
        } else {
          end_ss3(byte);
        }
      } else {
        // Not part of a sequence: the sequence was cut; this byte starts anew.
        state_ = State::idle;
        plain_byte(byte);
      }
      return;
    case State::linux_fkey:
      state_ = State::idle;
      if (byte >= 'A' && byte <= 'E') emit_scan(function_key_scan(byte - 'A' + 1));
      return;
    case State::utf8:
      utf8_byte(byte);
      return;
  }
}

void KeyDecoder::plain_byte(uint8_t byte) {
  if (byte == 0x1B) {
    state_ = State::escape;
  } else if (byte == 0) {
    emit_scan(3);  // Ctrl+2 / Ctrl+Space, as the PC gives it
  } else if (byte == 0x08 || byte == 0x7F) {
    emit(std::string(1, kBackspace));
  } else if (byte == '\n' || byte == '\r') {
    emit(std::string(1, kEnter));
  } else if (byte < 0x80) {
    emit(std::string(1, static_cast<char>(byte)));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8_.assign(1, static_cast<char>(byte));
    utf8_len_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    state_ = State::utf8;
  } else {
    codepoint(byte);  // not UTF-8: a Latin-1 terminal
  }
}

void KeyDecoder::utf8_byte(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    timed_out();
    feed_byte(byte);
    return;
  }
  utf8_ += static_cast<char>(byte);
  if (utf8_.size() < utf8_len_) return;
  state_ = State::idle;
  size_t pos = 0;
  char32_t cp = 0;
  if (discard_utf8_) {
    discard_utf8_ = false;
  } else if (decode_utf8(utf8_, pos, cp) > 0) {
    codepoint(cp);
  } else {
    for (char c : utf8_) codepoint(static_cast<uint8_t>(c));
  }
  utf8_.clear();
}

void KeyDecoder::codepoint(char32_t cp) {
  int b = cp437_from_unicode(cp);
  // Glyphs that stand for control codes in CP437 (the smiley is 1, the house
  // 127) would act as Ctrl keys or Backspace: typed, they mean nothing here.
  if (b < 0x20 || b == 0x7F) return;
  emit(std::string(1, static_cast<char>(b)));
}

void KeyDecoder::alt_byte(uint8_t byte) {
  if (byte >= '1' && byte <= '9') {
    emit_scan(function_key_scan(byte - '0'));
  } else if (byte == '0') {
    emit_scan(function_key_scan(10));
  } else if (byte == '-') {
    emit_scan(function_key_scan(11));
  } else if (byte == '=') {
    emit_scan(function_key_scan(12));
  } else if (unsigned char s = alt_letter_scan(static_cast<char>(byte)); s != 0) {
    emit_scan(s);
  } else if (byte >= 0x80) {
    // Alt with a non-ASCII letter: its UTF-8 bytes are swallowed with it.
    plain_byte(byte);
    discard_utf8_ = state_ == State::utf8;
  }
}

// The fields of a progressive-protocol parameter string, "a:b;c:d;e":
// fields by ';', sub-fields by ':'; an absent number is -1.
std::vector<std::vector<int>> protocol_fields(const std::string& params) {
  std::vector<std::vector<int>> fields(1, std::vector<int>(1, -1));
  for (char c : params) {
    if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = fields.back().back();
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      if (n > 9'999'999) n = 9'999'999;
    }
  }
  return fields;
}

// A key's release (event type 3 after its modifiers).
bool is_release(const std::string& params) {
  const auto f = protocol_fields(params);
  return f.size() > 1 && f[1].size() > 1 && f[1][1] == 3;
}

void KeyDecoder::end_progressive_key() {
  const auto f = protocol_fields(params_);
  const int code = f[0][0] < 0 ? 1 : f[0][0];
  const int shifted = f[0].size() > 1 ? f[0][1] : -1;
  const int mods = f.size() > 1 && f[1][0] > 0 ? f[1][0] - 1 : 0;
  const int event = f.size() > 1 && f[1].size() > 1 && f[1][1] > 0 ? f[1][1] : 1;
  if (std::find(event_codes_.begin(), event_codes_.end(), code) != event_codes_.end()) {
    if (event != 2) events_.push_back({code, event != 3, last_ns_});
    return;
  }
  if (event == 3) return;
  const bool shift = mods & 1, alt = mods & 2, ctrl = mods & 4;
  // The keypad's keys, as its digits and signs.
  static constexpr char kKeypad[] = "0123456789./*-+\r=";
  if (code >= 57399 && code <= 57415) {
    const char c = kKeypad[code - 57399];
    emit(std::string(1, c == '\r' ? kEnter : c));
    return;
  }
  if (code >= 57344 || code == 0) return;  // modifiers, locks, media keys, none: no PC key
  if (ctrl && code >= 'a' && code <= 'z') {
    if (code == 'c') {
      interrupt_ = true;
      return;
    }
    emit(std::string(1, static_cast<char>(code - 'a' + 1)));
    return;
  }
  int cp = code;
  if (shift && shifted > 0)
    cp = shifted;
  else if (shift && code >= 'a' && code <= 'z')
    cp = code - 'a' + 'A';
  if (alt && cp < 0x80) {
    alt_byte(static_cast<uint8_t>(cp));
    return;
  }
  if (cp == 27) {
    emit(std::string(1, kEscape));  // a whole Escape: no delay to wait for
    return;
  }
  if (cp == 13 || cp == 9 || cp == 127 || cp == 8) {
    plain_byte(static_cast<uint8_t>(cp));
    return;
  }
  if (cp < 0x80) {
    emit(std::string(1, static_cast<char>(cp)));
  } else {
    codepoint(static_cast<char32_t>(cp));
  }
}

void KeyDecoder::end_csi(uint8_t final_byte) {
  if (!params_.empty() && params_[0] == '?') {  // the terminal's answers
    if (final_byte == 'u') protocol_answered_ = true;
    if (final_byte == 'c') attributes_answered_ = true;
    return;
  }
  if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;  // private forms
  if (final_byte == 'u') {
    end_progressive_key();
    return;
  }
  if (is_release(params_)) return;
  if (final_byte == '~') {
    emit(tilde_key(first_param(params_)));
  } else if (final_byte == 'Z') {
    emit_scan(15);  // Shift+Tab
  } else if (final_byte == 'G') {
    emit_scan(76);
  } else {
    emit(common_final(final_byte));
  }
}

void KeyDecoder::end_ss3(uint8_t final_byte) {
  // Application keypad: ESC O p..y are the digits, j..o and X the others.
  static constexpr char kKeypad[] = "*+,-./0123456789";
  if (final_byte >= 'j' && final_byte <= 'y') {
    emit(std::string(1, kKeypad[final_byte - 'j']));
  } else if (final_byte == 'X') {
    emit("=");
  } else if (final_byte == 'M') {
    emit(std::string(1, kEnter));
  } else {
    emit(common_final(final_byte));
  }
}

void KeyDecoder::timed_out() {
  State s = state_;
  state_ = State::idle;
  if (s == State::escape) {
    emit(std::string(1, kEscape));
  } else if (s == State::utf8) {
    if (!discard_utf8_)
      for (char c : utf8_) codepoint(static_cast<uint8_t>(c));
    discard_utf8_ = false;
    utf8_.clear();
  }
}

}  // namespace kv
