// A history held in memory, for tests: what was appended is in `text`;
// `fail` makes every append fail as an unwritable file would, `read_fail`
// every read as an unreadable one.
#pragma once

#include "copy/history_store.h"

namespace kv {

class MemoryHistoryStore : public HistoryStore {
 public:
  bool read(std::string& out, std::string& error) override {
    if (!read_fail.empty()) {
      error = read_fail;
      return false;
    }
    out = text;
    return true;
  }
  bool append(std::string_view more, std::string& error) override {
    if (!fail.empty()) {
      error = fail;
      return false;
    }
    text += more;
    ++appends;
    return true;
  }

  std::string text;
  std::string fail;       // non-empty: appends fail with this message
  std::string read_fail;  // non-empty: reads fail with this message
  int appends = 0;
};

}  // namespace kv
