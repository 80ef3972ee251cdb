// `kv37 --progreso`: the copy history as text for the plain terminal (UTF-8,
// at most 80 columns): a bar of the per cent right for each recent session
// with its speed, sparklines of both, and the characters missed most.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "copy/history_store.h"

namespace kv {

inline constexpr size_t kChartSessions = 20;  // sessions drawn as bars
inline constexpr size_t kWeakSessions = 10;   // sessions the weak characters are counted over

std::string progress_text(std::string_view history_text);

// Writes progress_text() and the Koch course's part to `out`, then `more`
// (the report's other parts, such as the contest runs'); returns the exit
// status, 0.
int print_progress(std::ostream& out, const std::string& history_text, std::string_view more = {});
// The report of the history in `store`; a history that cannot be read is
// told on `err`, naming the file and the reason, with the exit status 1.
int print_progress(std::ostream& out, std::ostream& err, HistoryStore& store,
                   std::string_view more = {});

}  // namespace kv
