#include "help/help_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace kv {

namespace {
// Text blocks grow from 16 KB to 1 MB, so a short file takes little memory.
constexpr size_t kFirstBlockBytes = 1 << 14;
constexpr size_t kMaxBlockBytes = 1 << 20;
// Bytes of a line kept before conversion: 78 characters of UTF-8 at most.
constexpr size_t kRawKeep = 4 * kHelpLineChars + 1;
constexpr char kCtrlZ = 26;

// CP437 bytes 0x7F..0xFF by code point below U+2600, built once: a file of
// millions of accented lines should not pay a map look-up per letter.
int cp437_byte(char32_t cp) {
  static const std::vector<int16_t> table = [] {
    std::vector<int16_t> t(0x2600, -1);
    for (int b = 0x7F; b <= 0xFF; ++b) {
      const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
      if (g < t.size()) t[g] = static_cast<int16_t>(b);
    }
    return t;
  }();
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp < table.size() && table[cp] >= 0) return table[cp];
  return cp_to_cp437_text(cp);
}

// A line as CP437, its first kHelpLineChars characters, into out: valid
// UTF-8 is converted, anything else is CP437 already.
void line_to_cp437(std::string_view raw, std::string& out) {
  out.clear();
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < raw.size()) {
    if (decode_utf8(raw, pos, cp) < 0) {
      out.assign(raw.substr(0, kHelpLineChars));
      return;
    }
  }
  pos = 0;
  while (pos < raw.size() && out.size() < kHelpLineChars) {
    decode_utf8(raw, pos, cp);
    // As kv39 reads a text file: the byte-order mark (U+FEFF, which CP437
    // lacks too) and the characters CP437 has no place for are left out.
    // So are the glyphs whose byte is a tab or a line end (○, ◙, ♪): stored,
    // they would read as the control.
    const int b = cp437_byte(cp);
    if (b >= 0 && !(cp >= 0x80 && (b == '\t' || b == '\n' || b == '\r')))
      out += static_cast<char>(b);
  }
}

// Drops a UTF-8 sequence cut short at the end, so that a line cut to its
// first bytes still reads as the UTF-8 it is.
void drop_cut_sequence(std::string& s) {
  const size_t n = s.size();
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    if (c >= 0xC0) {
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (need > back) s.resize(n - back);
    }
    return;
  }
}
}  // namespace

HelpLines::HelpLines() {
  head_.next = &tail_;
  tail_.prev = &head_;
  head_.data = tail_.data = "";
}

void HelpLines::append(std::string_view text) {
  if (text.size() > kHelpLineChars) text = text.substr(0, kHelpLineChars);
  if (text.size() > free_left_) {
    const size_t bytes = blocks_.size() >= 6 ? kMaxBlockBytes : kFirstBlockBytes << blocks_.size();
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    bytes_used_ += bytes;
    free_ = blocks_.back().get();
    free_left_ = bytes;
  }
  HelpLine& line = records_.emplace_back();
  bytes_used_ += sizeof(HelpLine);
  if (!text.empty()) std::memcpy(free_, text.data(), text.size());
  line.data = free_ ? free_ : "";
  line.size = static_cast<uint8_t>(text.size());
  free_ += text.size();
  free_left_ -= text.size();
  line.prev = tail_.prev;
  line.next = &tail_;
  tail_.prev->next = &line;
  tail_.prev = &line;
  ++count_;
}

void expand_tabs(std::string_view line, std::string& out) {
  out.clear();
  for (char c : line) {
    if (out.size() >= kHelpLineChars) break;
    if (c == '\t') {
      const size_t p = out.size() + 1;
      out.append(8 - p % 8 + 1, ' ');
    } else {
      out += c;
    }
  }
  if (out.size() > kHelpLineChars) out.resize(kHelpLineChars);
}

std::string expand_tabs(std::string_view line) {
  std::string out;
  expand_tabs(line, out);
  return out;
}

bool HelpTextReader::feed(std::string_view bytes) {
  if (ended_) return false;
  const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
  if (!z) {
    take(bytes);
    return true;
  }
  take(bytes.substr(0, static_cast<size_t>(static_cast<const char*>(z) - bytes.data())));
  if (line_open_ || !any_line_) end_line();
  ended_ = true;
  return false;
}

void HelpTextReader::take(std::string_view piece) {
  while (!piece.empty()) {
    // The LF of a CR LF split across chunks ends no second line.
    if (after_cr_) {
      after_cr_ = false;
      if (piece.front() == '\n') {
        piece.remove_prefix(1);
        continue;
      }
    }
    size_t len = piece.find_first_of("\r\n");
    if (len == std::string_view::npos) len = piece.size();
    if (len > 0) {
      line_open_ = true;
      if (pending_.size() < kRawKeep + 1)
        pending_.append(piece.data(), std::min(len, kRawKeep + 1 - pending_.size()));
    }
    if (len == piece.size()) return;
    after_cr_ = piece[len] == '\r';
    end_line();
    piece.remove_prefix(len + 1);
  }
}

void HelpTextReader::end_line() {
  if (pending_.size() > kRawKeep) {
    // Longer than anything shown: the tail is skipped.
    pending_.resize(kRawKeep);
    drop_cut_sequence(pending_);
  }
  bool high = false, tab = false;
  for (char c : pending_) {
    high |= static_cast<unsigned char>(c) >= 0x80;
    tab |= c == '\t';
  }
  std::string_view line = pending_;
  if (high) {
    line_to_cp437(pending_, converted_);
    line = converted_;
  }
  if (line.size() > kHelpLineChars) line = line.substr(0, kHelpLineChars);
  if (tab) {
    expand_tabs(line, expanded_);
    line = expanded_;
  }
  lines_.append(line);
  pending_.clear();
  line_open_ = false;
  any_line_ = true;
}

void HelpTextReader::finish() {
  if (ended_) return;
  if (line_open_ || !any_line_) end_line();
  ended_ = true;
}

}  // namespace kv
