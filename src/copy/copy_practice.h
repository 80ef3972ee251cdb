// Copy practice as the drills receive it: whether it is on, whether weak
// characters come first, and where the sessions are recorded.
#pragma once

#include <string>

#include "copy/history_store.h"

namespace kv {

class KeyedInput;

enum class CopyMode { off, copy, review, echo };

// KV_COPY's value: null, "" or "0" off; "1" copy; "repaso" (any case)
// copy with weak characters first; "eco" (any case) echo practice, sent
// back with the key. Anything else: false, mode off.
bool parse_copy_mode(const char* value, CopyMode& mode);

// The notice for a KV_COPY value parse_copy_mode refuses.
std::string copy_mode_notice(const std::string& value);

struct CopyPractice {
  CopyMode mode = CopyMode::off;
  HistoryStore* history = nullptr;  // null: sessions are not recorded
  KeyedInput* key = nullptr;        // echo practice's key; null: none usable
};

}  // namespace kv
