/*
 * Converts between words per minute and dot length, and tells which of the twelve reserved lines
 * hold text.
 */
#include "core/practice_settings.h"

namespace kv {

bool reserved_is_text(int line) {
  return line == 1 || line == 2 || line == 3 || line == 7 || line == 8 || line == 11;
}

void dot_for_speed(PracticeSettings& s, float speed_wpm) {
  const float dot = kSpeedConstant / speed_wpm;  // rounded to single before the dash
  s.dot_ticks = dot;
  s.dash_ticks = s.dot_ticks * 3.0f;
}

float text_speed(float dot_ticks) {
  // The negated test also catches NaN, which dot_ticks <= 0 would let through.
  if (!(dot_ticks > 0.0f)) return 0.0f;
  return kSpeedConstant / dot_ticks;
}

}  // namespace kv
