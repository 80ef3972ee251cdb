// One port's key and PTT lines keyed from two sides: typed text (the
// LineKeyer) and the operator's key. Each line is closed while either side
// closes it.
#pragma once

#include <mutex>

#include "keying/keyer.h"

namespace kv {

// Any thread.
class MergedKeyLines : public KeyLines {
 public:
  explicit MergedKeyLines(KeyLines& lines) : lines_(lines) {}
  // Typed text's lines.
  void set(LineState state, int64_t planned_ns) override;
  // The paddle's lines.
  void set_paddle(LineState state, int64_t planned_ns);

 private:
  void apply(int64_t planned_ns);  // under mu_

  KeyLines& lines_;
  std::mutex mu_;
  LineState typed_, paddle_, applied_;
};

}  // namespace kv
