// The drills' status line and page pause, on row 30 (listening drills) or
// row 60 (QSO simulator), and the page row counter.
#pragma once

#include "core/session.h"

namespace kv {

enum class StatusRow { row30, row60 };

// Tone, speed and the Escape hint. Row 60 uses s.status_colour for its
// labels and sets it again at the end; row 30 uses colour 6 and leaves colour 2.
void show_status_line(Session& s, StatusRow row);

// Shows the pause text on the status row and waits page_pause seconds (0:
// until a key). A key pressed stays unread for the caller.
void pause_page(Session& s, StatusRow row);

inline void next_line(Session& s) {
  ++s.page_line;
}

}  // namespace kv
