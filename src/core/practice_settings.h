// The record of every practice parameter, shared by the drills, the sounder,
// the configuration screen and the settings file; and the speed rule that
// links words per minute to the dot length.
#pragma once

#include <array>
#include <string>

namespace kv {

inline constexpr float kSpeedConstant = 20.95f;

struct PracticeSettings {
  // Lines 1-12 of the settings file, carried unchanged: texts on lines 1, 2,
  // 3, 7, 8, 11, numbers (kept as read, in number form) on the others.
  std::array<std::string, 12> reserved_text{};
  std::array<float, 12> reserved_number{};
  float tone_hz = 0;           // Hz
  float char_pause = 0;        // multiples of dot_ticks after each character
  float word_pause = 0;        // multiples of dot_ticks (or dash_ticks) between words
  float dot_ticks = 0;         // ticks
  float dash_ticks = 0;        // ticks
  float silent_hz = 0;         // Hz sounded in every gap (rendered silent)
  std::string series_group;    // "1".."5"
  float pileup_min_speed = 0;  // WPM
  float pileup_max_speed = 0;  // WPM
  float vary_speed = 0;        // 0 or 1
  float listen_mode = 0;       // 1 QSOs, 2 all kinds, 4 pile-up
  float vary_tone = 0;         // 0 or 1
  float pileup_low_hz = 0;     // Hz
  float pileup_high_hz = 0;    // Hz
  float page_pause = 0;        // seconds; 0 waits for a key
  std::array<std::string, 8> memories{};

  bool operator==(const PracticeSettings&) const = default;
};

// Puts tone_hz, dot_ticks and dash_ticks back however a drill that plays
// with voices of its own is left (Escape may unwind it with an exception).
class VoiceGuard {
 public:
  explicit VoiceGuard(PracticeSettings& s)
      : s_(s), tone_hz_(s.tone_hz), dot_ticks_(s.dot_ticks), dash_ticks_(s.dash_ticks) {}
  ~VoiceGuard() {
    s_.tone_hz = tone_hz_;
    s_.dot_ticks = dot_ticks_;
    s_.dash_ticks = dash_ticks_;
  }
  VoiceGuard(const VoiceGuard&) = delete;
  VoiceGuard& operator=(const VoiceGuard&) = delete;

 private:
  PracticeSettings& s_;
  float tone_hz_, dot_ticks_, dash_ticks_;
};

// Whether reserved line n (1..12) holds a text.
bool reserved_is_text(int line);

// dot_ticks = 20.95 / speed and dash_ticks = 3 * dot_ticks, in single precision.
void dot_for_speed(PracticeSettings& s, float speed_wpm);
// The speed every screen shows: 20.95 / dot_ticks. A dot of zero or less
// (only from a damaged file) shows 0 instead of dividing by it.
float text_speed(float dot_ticks);

}  // namespace kv
