// The history of copy sessions, one CSV line a session:
//   fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos
//   2026-12-23T17:14:05,A,20,50,45,90,1,"A:0/2 Q:2/3"
// fallos lists every character sent as character:missed/sent. Echo
// practice names its drill eco-A, eco-D or eco-P and adds the fist's columns
// after these (copy/fist_columns.h). The text is ASCII; lines end in LF
// (CR LF is read too).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_tally.h"
#include "copy/fist_columns.h"
#include "platform/ports.h"

namespace kv {

inline constexpr std::string_view kHistoryHeader =
    "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos";

struct HistoryRecord {
  std::string when;  // "2026-12-23T17:14:05"
  char drill = 0;    // 'A', 'D' or 'P'
  int wpm = 0, sent = 0, right = 0, per_cent = 0, extra = 0;
  std::map<char, CharCount> by_char;
  bool echo = false;                // sent back with the key: "eco-A"
  std::optional<FistColumns> fist;  // echo practice's fist
  bool operator==(const HistoryRecord&) const = default;
};

// "2026-12-23T17:14:05".
std::string iso_time(const LocalTime& t);

HistoryRecord make_record(const CopyTally& tally, char drill, const LocalTime& when);
// One line, without its line end.
std::string history_line(const HistoryRecord& r);
// Every well-formed session line, in file order; the header, blank lines and
// lines that do not parse are skipped.
std::vector<HistoryRecord> parse_history(std::string_view text);

// The misses of each character summed over the last `sessions` records.
std::map<char, CharCount> recent_counts(const std::vector<HistoryRecord>& records, size_t sessions);

}  // namespace kv
