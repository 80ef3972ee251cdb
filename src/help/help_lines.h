// The text of a help file as the pager walks it: a doubly linked list of
// HelpLine records between two empty sentinels, head and tail. Records and
// their text live in blocks owned by the list until it is destroyed, so a
// file of millions of lines costs one small record a line and no allocation
// of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kHelpLineChars = 78;  // columns of the pager's window

struct HelpLine {
  HelpLine* prev = nullptr;
  HelpLine* next = nullptr;
  const char* data = nullptr;
  uint8_t size = 0;  // at most kHelpLineChars
  std::string_view text() const { return {data, size}; }
};

class HelpLines {
 public:
  HelpLines();
  HelpLines(const HelpLines&) = delete;
  HelpLines& operator=(const HelpLines&) = delete;

  // Appends a line before tail; text beyond kHelpLineChars is dropped. May
  // throw std::bad_alloc.
  void append(std::string_view text);

  const HelpLine* head() const { return &head_; }
  const HelpLine* tail() const { return &tail_; }
  // The first and last lines of the file (tail and head when empty).
  const HelpLine* first() const { return head_.next; }
  const HelpLine* last() const { return tail_.prev; }
  size_t size() const { return count_; }
  // Bytes held for records and text, to keep a huge file within a budget.
  size_t bytes_used() const { return bytes_used_; }

 private:
  HelpLine head_, tail_;
  std::deque<HelpLine> records_;  // stable addresses as it grows
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t free_left_ = 0;
  size_t count_ = 0;
  size_t bytes_used_ = 0;
};

// Expands tabs: a tab met at output position p (from 1) fills positions p to
// p + 8 - (p mod 8) with blanks. The result is cut to kHelpLineChars.
std::string expand_tabs(std::string_view line);
// The same into `out`, reusing its storage.
void expand_tabs(std::string_view line, std::string& out);

// Splits the bytes of a help file into lines as they arrive in chunks: lines
// end in LF, CR LF or a lone CR, a Ctrl-Z (26) ends the text, and a line break at the
// very end adds no empty line, though an empty text is one empty line. Each
// line is taken as UTF-8 when it is valid UTF-8 with non-ASCII characters and
// as CP437 otherwise; its first 78 characters are kept, then tabs expanded.
class HelpTextReader {
 public:
  explicit HelpTextReader(HelpLines& lines) : lines_(lines) {}
  // Takes the next bytes of the file. Returns false once the text has ended
  // (Ctrl-Z); later bytes are ignored.
  bool feed(std::string_view bytes);
  // The end of the file: stores the line in progress.
  void finish();

 private:
  void take(std::string_view piece);
  void end_line();

  HelpLines& lines_;
  std::string pending_;               // the start of the line in progress, bounded
  std::string converted_, expanded_;  // scratch, kept to spare allocations
  bool line_open_ = false;            // bytes of the current line have arrived
  bool after_cr_ = false;             // the last line ended in CR: an LF next is its pair
  bool any_line_ = false;
  bool ended_ = false;
};

}  // namespace kv
