// The contest history under any text: reading never fails; every run read is
// written back as the same line; the progress report keeps to 80 columns of
// printable text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "contest/contest_log.h"
#include "contest/contest_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const kv::ContestRecord& r : kv::parse_contest_history(text)) {
    const auto again = kv::parse_contest_history(kv::contest_line(r));
    if (again.size() != 1 || !(again[0] == r)) __builtin_trap();
  }
  std::istringstream report(kv::contest_progress_text(text));
  for (std::string line; std::getline(report, line);) {
    size_t columns = 0;
    for (unsigned char c : line) {
      if (c < ' ' || c == 0x7F) __builtin_trap();
      columns += (c & 0xC0) != 0x80;
    }
    if (columns > 80) __builtin_trap();
  }
  return 0;
}
