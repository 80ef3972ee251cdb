// The listening drills' look at the keyboard between two characters: Escape
// ends a drill, other keys are dropped; and pacing for settings that sound
// nothing, so such a drill waits instead of spinning a core.
#pragma once

#include "core/session.h"

namespace kv {

// Reads one key without waiting: true for Escape; any other key is dropped.
bool escape_pressed(Session& s);

// Call once for every character a drill handles. From the second call on, when less than 1 ms has
// passed since the previous call (nothing audible was sounded: a zero or
// negative dot, a character the table does not know), waits up to 5 ms for a
// key and leaves the key unread. Sounding drills never wait here.
class IdlePacer {
 public:
  explicit IdlePacer(Session& s);
  void pace();

 private:
  Session& s_;
  bool started_ = false;
  double last_seconds_ = 0;
};

}  // namespace kv
