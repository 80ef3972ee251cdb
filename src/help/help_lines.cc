#include "help/help_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace kv {

namespace {
constexpr size_t kBlockBytes = 1 << 20;
// Bytes of a line kept before conversion: 78 characters of UTF-8 at most.
constexpr size_t kRawKeep = 4 * kHelpLineChars + 1;
constexpr char kCtrlZ = 26;

bool has_high_bytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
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
    blocks_.push_back(std::make_unique<char[]>(kBlockBytes));
    bytes_used_ += kBlockBytes;
    free_ = blocks_.back().get();
    free_left_ = kBlockBytes;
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

std::string expand_tabs(std::string_view line) {
  std::string out;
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
    const void* lf = std::memchr(piece.data(), '\n', piece.size());
    const size_t len =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - piece.data()) : piece.size();
    if (len > 0) {
      line_open_ = true;
      if (pending_.size() < kRawKeep + 1)
        pending_.append(piece.data(), std::min(len, kRawKeep + 1 - pending_.size()));
    }
    if (!lf) return;
    end_line();
    piece.remove_prefix(len + 1);
  }
}

void HelpTextReader::end_line() {
  if (pending_.size() > kRawKeep) {
    // Longer than anything shown: the tail, and a CR with it, is skipped.
    pending_.resize(kRawKeep);
    drop_cut_sequence(pending_);
  } else if (!pending_.empty() && pending_.back() == '\r') {
    pending_.pop_back();
  }
  if (has_high_bytes(pending_)) pending_ = text_to_cp437(pending_);
  if (pending_.size() > kHelpLineChars) pending_.resize(kHelpLineChars);
  const bool has_tab = pending_.find('\t') != std::string::npos;
  lines_.append(has_tab ? expand_tabs(pending_) : pending_);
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
