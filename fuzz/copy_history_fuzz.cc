// The copy history under any text: reading never fails; every session read
// is written back as the same line; the progress report, the Koch course's
// part too, keeps to 80 columns; weak characters come only from the drill's
// set or the lesson's, and the lesson is one of the course.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "copy/copy_history.h"
#include "copy/koch_course.h"
#include "copy/koch_progress.h"
#include "copy/progress_report.h"
#include "copy/review.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const kv::HistoryRecord& r : kv::parse_history(text)) {
    const auto again = kv::parse_history(kv::history_line(r));
    if (again.size() != 1 || !(again[0] == r)) __builtin_trap();
  }
  std::istringstream report(kv::progress_text(text) + kv::koch_progress_text(text));
  for (std::string line; std::getline(report, line);) {
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    if (columns > 80) __builtin_trap();
  }
  const std::string set = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string weak = kv::review_chars(text, set);
  if (weak.size() > kv::kReviewChars || weak.find_first_not_of(set) != std::string::npos)
    __builtin_trap();
  const std::vector<kv::HistoryRecord> records = kv::parse_history(text);
  const int lesson = kv::koch_current_lesson(records);
  if (lesson < 1 || lesson > kv::kKochLastLesson) __builtin_trap();
  const std::string koch_weak = kv::koch_weak_chars(records, lesson);
  if (koch_weak.size() > kv::kReviewChars ||
      koch_weak.find_first_not_of(kv::koch_chars(lesson)) != std::string::npos)
    __builtin_trap();
  return 0;
}
