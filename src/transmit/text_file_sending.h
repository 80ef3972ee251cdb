// Text-file sending, kv39's option T: the operator names a text file in the
// session's folder and it is keyed line by line at the working speed, echoed
// on rows 1-56 of an 80x60 screen with the sending status line below.
#pragma once

#include <string>

#include "core/session.h"

namespace kv {

// Returns to the menu at once when the name is refused (empty, too long,
// no such file, empty file) or Escape is pressed while sending. At the end
// of the file it waits for a key and leaves it unread for the menu.
void send_text_file(Session& s);

// A file character as it is keyed: a-z in upper case, then í ó ú ñ as
// I O U Ñ. Other bytes unchanged (á and é have codes of their own).
std::string text_key(char c);

}  // namespace kv
