// Tests only: a kv39 session on the fake platform at 20 WPM, with the
// function keys programmed and Caps Lock on, and readable forms of what was
// keyed.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/session.h"
#include "morse/morse_table.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"
#include "transmit/transmit_program.h"

namespace kv::testing {

struct TransmitFixture : ::testing::Test {
  TransmitFixture() : s(p.console, transmission_table()) {
    s.settings = test_settings();
    s.escape_cuts_sound = true;  // as kv39's own session
    s.settings.tone_hz = 500;
    s.settings.pileup_min_speed = 20;
    program_function_keys(p.console);
    p.console.set_caps_lock(true);
    // A loop that never ends in a test would keep sounding idle gaps.
    p.tone.on_sound = [](const RecordedTone& t) {
      if (t.start > seconds(4 * 3600)) throw std::runtime_error("still sounding after 4 hours");
    };
  }

  // Function key n as the keyboard delivers it.
  static std::string fkey(int n) { return extended_key(function_key_scan(n)); }
  static std::string esc() { return std::string(1, kEscape); }
  static std::string enter() { return std::string(1, kEnter); }

  // Keys that arrive now: one a byte, except "\0" + scan code (fkey()).
  void type_keys(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == '\0' && i + 1 < keys.size()) {
        p.keyboard.press(keys.substr(i++, 2));
      } else {
        p.keyboard.press(std::string(1, keys[i]));
      }
    }
  }

  // The keying as text: "." and "-" for tones, nothing for a one-dot gap
  // (between elements, or the idle rhythm), " " for a character gap, "/"
  // for a word gap, "|" for a cut (0 ticks), "?" for anything else.
  std::string keyed() const {
    const PracticeSettings& st = s.settings;
    std::string out;
    for (const RecordedTone& t : p.tone.tones) {
      const float d = t.request.ticks;
      if (d == 0.0f) {
        out += '|';
      } else if (!t.request.silent) {
        out += d < st.dash_ticks ? '.' : '-';
      } else if (d == st.dot_ticks) {
        continue;
      } else if (d == st.dot_ticks * st.char_pause) {
        out += ' ';
      } else if (d == st.dot_ticks * st.word_pause) {
        out += '/';
      } else {
        out += '?';
      }
    }
    return out;
  }
  // The lengths of the tones, gaps left out.
  std::vector<float> audible() const {
    std::vector<float> out;
    for (const RecordedTone& t : p.tone.tones)
      if (!t.request.silent) out.push_back(t.request.ticks);
    return out;
  }
  std::string tones() const { return describe(p.tone.tones); }

  FakePlatform p;
  Session s;
};

}  // namespace kv::testing
