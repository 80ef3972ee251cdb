// kv37, with its real drills and with kv39 as its child, run on every damaged
// form of the delivered settings file: each program either stops with its
// message or lets every drill and screen be entered and left with Escape
// within a second, and ends on S. Nothing may crash, hang or wait for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "drills/callsign_drill.h"
#include "drills/random_series.h"
#include "drills/word_listening.h"
#include "morse/morse_table.h"
#include "platform/console.h"
#include "qso/qso_simulator.h"
#include "settings_variants.h"
#include "shell/practice_program.h"
#include "testing/fake_files.h"
#include "testing/fake_platform.h"
#include "transmit/transmit_program.h"

namespace kv {
namespace {

using testing::FakeClock;
using testing::FakeDisplay;
using testing::FakeFiles;
using testing::FakeFolder;
using testing::FakeKeyboard;
using testing::FakeLauncher;
using testing::FakeToneOutput;
using testing::ms;
using testing::seconds;
using testing::SettingsVariant;
using testing::VirtualClock;

// Which screen is up, told apart by the title row of the two menus.
std::string screen_kind(const Screen& sc) {
  const std::string title = sc.row_text(2);
  if (title.find("MODULO PARA PRACTICA Y EMISION") != std::string::npos) return "kv37";
  if (title.find("MODULO DE TRANSMISION DE CW") != std::string::npos) return "kv39";
  return "screen";
}

// Notes the virtual time at which the screen shown changes kind.
class WatchedDisplay : public FakeDisplay {
 public:
  explicit WatchedDisplay(VirtualClock& clock) : clock_(clock) {}
  void present(const Screen& sc) override {
    FakeDisplay::present(sc);
    const std::string kind = screen_kind(sc);
    if (changes.empty() || changes.back().kind != kind) changes.push_back({clock_.now(), kind});
  }
  struct Change {
    int64_t at;
    std::string kind;
  };
  std::vector<Change> changes;

 private:
  VirtualClock& clock_;
};

// A whole session's keys, each at its own virtual time, and the screen
// kinds it must pass through.
struct Script {
  int64_t at = seconds(1);
  struct Escape {
    int64_t at;
    // The first of two: it may only cut a memory being sent, and leave on
    // the second.
    bool may_stay = false;
    // The second of two: the first may have left already.
    bool may_find_menu = false;
  };
  std::vector<Escape> escapes;
  std::string kinds = "kv37";  // expected screen kinds, one letter each: 7, 9, s
  // How much longer the user waits between keys: with elements of minutes,
  // keys typed meanwhile would wait behind them, and an Escape drops them.
  double stretch = 1;

  void key(FakeKeyboard& k, const std::string& key, double after_s) {
    k.press_at(at, key);
    at += seconds(after_s * stretch);
  }
  void escape(FakeKeyboard& k, bool may_stay = false, bool may_find_menu = false) {
    escapes.push_back({at, may_stay, may_find_menu});
    key(k, std::string(1, kEscape), 1);
  }
};

// Notes the virtual time at which each Escape is read.
class WatchedKeyboard : public Keyboard {
 public:
  WatchedKeyboard(FakeKeyboard& keys, VirtualClock& clock) : keys_(keys), clock_(clock) {}
  std::string read_key(int timeout_ms) override {
    std::string k = keys_.read_key(timeout_ms);
    if (k == std::string(1, kEscape)) escapes_read.push_back(clock_.now());
    return k;
  }
  bool escape_waiting() override { return keys_.escape_waiting(); }
  std::vector<int64_t> escapes_read;

 private:
  FakeKeyboard& keys_;
  VirtualClock& clock_;
};

struct Rig {
  VirtualClock clock;
  FakeToneOutput tone{clock};
  FakeKeyboard keys{clock};
  WatchedKeyboard keyboard{keys, clock};
  WatchedDisplay display{clock};
  FakeClock wall{clock};
  FakeLauncher launcher;
  FakeFiles files;
  Platform platform{display, keyboard, tone, wall, launcher, files};
  FakeFolder dir{files};
};

std::string kinds_seen(const WatchedDisplay& d) {
  std::string out;
  for (const auto& c : d.changes) out += c.kind == "kv37" ? '7' : c.kind == "kv39" ? '9' : 's';
  return out;
}

// kv37: A, C, D, P, Q each entered and left with Escape; E runs kv39, which
// enters keyboard sending (a memory on F1 included), the memories editor and
// text-file sending, saves, restarts and leaves; then H, G, R and S.
void script_session(Rig& r, Script& s) {
  FakeKeyboard& k = r.keys;
  for (char drill : std::string("ACDPQ")) {
    s.key(k, std::string(1, drill), 4);
    s.escape(k);
  }
  s.key(k, "E", 1);
  // kv39
  s.key(k, "E", 1);
  s.key(k, "C", 0.5);
  s.key(k, extended_key(function_key_scan(1)), 2);
  s.escape(k, true, false);  // cuts the memory, or leaves when it is done
  s.escape(k, false, true);
  s.key(k, "M", 1);
  s.key(k, "1", 0.5);
  for (char c : std::string("TEST")) s.key(k, std::string(1, c), 0.1);
  s.key(k, std::string(1, kEnter), 0.5);
  s.key(k, std::string(1, kEnter), 1);
  s.key(k, "T", 1);
  for (char c : std::string("T.TXT")) s.key(k, std::string(1, c), 0.1);
  s.key(k, std::string(1, kEnter), 3);
  s.escape(k);
  s.key(k, "G", 1);
  s.key(k, "R", 1);
  s.key(k, "S", 1);
  // kv37 again
  s.key(k, "H", 1);
  s.key(k, "G", 1);
  s.key(k, "R", 1);
  s.key(k, "S", 1);
}

class DamagedSettings : public ::testing::TestWithParam<SettingsVariant> {};

TEST_P(DamagedSettings, EveryScreenOpensAndEscapeLeavesWithinASecond) {
  const SettingsVariant& v = GetParam();
  Rig r;
  r.dir.write(settings_file_name(), v.bytes);
  // Long enough to be still sending when its Escape comes.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "CQ CQ DE Q0XYZ Q0XYZ Q0XYZ K\r\n";
  r.dir.write("T.TXT", text);
  Script script;
  if (v.slow) script.stretch = 150;  // each key after the longest element ends
  script_session(r, script);
  const int64_t end = script.at;
  // Past the script's end the program is stuck: waiting for a key, or
  // sounding on and on.
  r.keys.idle_limit = seconds(30);
  r.tone.on_sound = [&](const testing::RecordedTone& t) {
    if (t.start > end + seconds(3600)) throw std::runtime_error("still sounding after the script");
  };
  r.launcher.on_run = [&](const FakeLauncher::Call& call) {
    if (call.program == "kv39") run_transmit_program(r.platform, r.dir.path());
  };
  const PracticeDrills drills{run_random_series, run_callsign_drill, run_word_listening,
                              run_qso_simulator};

  if (!v.starts) {
    try {
      run_practice_program(r.platform, drills, practice_table(), r.dir.path());
      ADD_FAILURE() << "kv37 started on a damaged file";
    } catch (const StopError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, v.stop_message.size()), v.stop_message);
    }
    EXPECT_EQ(r.display.presents, 0) << "a screen was drawn before the stop";
    return;
  }

  EXPECT_EQ(run_practice_program(r.platform, drills, practice_table(), r.dir.path()), 0);
  EXPECT_TRUE(r.keys.empty()) << "kv37 ended before its keys were all read";
  ASSERT_EQ(r.launcher.calls.size(), 2u);
  EXPECT_EQ(r.launcher.calls[1].program, "kv37hlp");
  // Menu, then each drill or screen and back: A C D P Q, kv39 with E M T,
  // back to kv37, the blank text screen of H, kv37.
  EXPECT_EQ(kinds_seen(r.display), "7s7s7s7s7s79s9s9s97s7");
  // A menu is up again within a second of each Escape being read; after
  // the sound in progress when the values make it long.
  const int64_t patience = v.slow ? seconds(120) : seconds(1);
  ASSERT_EQ(r.keyboard.escapes_read.size(), script.escapes.size());
  for (size_t i = 0; i < script.escapes.size(); ++i) {
    const int64_t read = r.keyboard.escapes_read[i];
    const auto& changes = r.display.changes;
    auto after = std::find_if(changes.begin(), changes.end(),
                              [&](const auto& c) { return c.at >= read && c.kind != "screen"; });
    auto before =
        std::find_if(changes.rbegin(), changes.rend(), [&](const auto& c) { return c.at <= read; });
    if (script.escapes[i].may_stay) continue;
    if (script.escapes[i].may_find_menu && before != changes.rend() && before->kind != "screen")
      continue;
    ASSERT_NE(after, changes.end()) << "no menu after the Escape read at " << read / ms(1) << " ms";
    EXPECT_LE(after->at - read, patience)
        << "the Escape read at " << read / ms(1) << " ms left only at " << after->at / ms(1);
  }
  // What kv39 and kv37 saved is a file both can read again.
  EXPECT_NO_THROW(load_settings(r.files, r.dir.path()));
}

std::string variant_name(const ::testing::TestParamInfo<SettingsVariant>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    DeliveredFile, DamagedSettings,
    ::testing::ValuesIn(testing::settings_variants(testing::delivered_settings())), variant_name);

}  // namespace
}  // namespace kv
