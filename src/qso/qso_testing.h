// Test helpers for the QSO simulator: a run on the fake platform that
// records every line sent, draws that a test can script, and a sample cast.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "morse/morse_table.h"
#include "qso/qso_run.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv::testing {

// Draws by range: each uniform(a, b) takes the next value scripted for
// exactly that range, or `a` when none is left.
class ScriptedDraws {
 public:
  void set(int a, int b, std::vector<int> values) {
    auto& q = queues_[{a, b}];
    q.insert(q.end(), values.begin(), values.end());
  }
  int operator()(int a, int b) {
    auto it = queues_.find({a, b});
    if (it == queues_.end() || it->second.empty()) return a;
    const int v = it->second.front();
    it->second.pop_front();
    return v;
  }

 private:
  std::map<std::pair<int, int>, std::deque<int>> queues_;
};

struct QsoFixture {
  QsoFixture() : s(p.console, practice_table()), q(s) {
    PracticeSettings& st = s.settings;
    st = test_settings();
    st.pileup_min_speed = 15;
    st.pileup_low_hz = 500;
    st.pileup_high_hz = 900;
    st.listen_mode = 1;
    st.page_pause = 1;
    q.state.saved_tone = st.tone_hz;
    q.state.saved_dot = st.dot_ticks;
    q.state.saved_dash = st.dash_ticks;
    s.screen().set_mode(ScreenMode::graphics_80x60);
    s.page_line = 1;
    s.status_colour = 2;
    q.on_line = [this](const SentLine& l) { lines.push_back(l); };
  }

  // Draws come from `draws` from now on.
  void script_draws() {
    q.scripted_uniform = [this](int a, int b) { return draws(a, b); };
  }

  // The lines sent, each marked with its speaker by colour: "S1: CQ ...".
  std::vector<std::string> said() const {
    std::vector<std::string> out;
    for (const SentLine& l : lines)
      out.push_back((l.colour == 2 ? "S1:" : l.colour == 6 ? "S2:" : "S?:") + l.text);
    return out;
  }

  FakePlatform p;
  Session s;
  QsoRun q;
  ScriptedDraws draws;
  std::vector<SentLine> lines;
};

inline QsoStation sample_station(const std::string& call) {
  QsoStation st;
  st.call = call;
  return st;
}

// A complete cast of two ordinary stations: station 1 at 100 W, station 2 at
// 500 W (so station 1 gives the stronger report), distinct tones, no speeds.
inline QsoCast sample_cast() {
  QsoCast c;
  QsoStation& a = c.station1;
  a.call = " K1ABC";
  a.qth = " BANGOR ME";
  a.name = " JOHN";
  a.rig = " FT1000";
  a.antenna = " DIPOLE";
  a.amplifier = " FL2100Z";
  a.power_w = 100;
  a.readability = 5;
  a.strength = 8;
  a.report = " 589";
  a.remark = " FB";
  a.weather = " SUNNY";
  a.temperature = "  23";
  a.greeting = " GM";
  a.tone_hz = 700;
  a.dot_ticks = 1.0f;
  a.dash_ticks = 3.0f;
  QsoStation& b = c.station2;
  b.call = " DL8XY";
  b.qth = " KOLN";
  b.name = " HANS";
  b.rig = " TS850S";
  b.antenna = " 4EL YAGI";
  b.amplifier = " ALFA 87A";
  b.power_w = 500;
  b.readability = 5;
  b.strength = 7;
  b.report = " 579";
  b.remark = " QSB";
  b.weather = " CLOUDY";
  b.temperature = "  8";
  b.greeting = " GA";
  b.tone_hz = 900;
  b.dot_ticks = 1.2f;
  b.dash_ticks = 3.6f;
  b.groups.german = true;
  c.manager1 = " W2QSL";
  c.manager2 = " DJ7QQ";
  return c;
}

}  // namespace kv::testing
