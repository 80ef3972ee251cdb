#include "shell/practice_program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "morse/morse_table.h"
#include "testing/fake_files.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"
#include "transmit/transmit_program.h"

namespace kv {
namespace {

using testing::FakeFolder;
using testing::FakePlatform;

PracticeSettings file_settings() {
  PracticeSettings s = testing::test_settings();
  s.tone_hz = 700;
  dot_for_speed(s, 15);
  s.memories[0] = "CQ";
  return s;
}

// What drill A saw each time it ran; drill D changes the settings and the
// session's counters, as a configuration or a drill would.
struct ProgramFixture {
  ProgramFixture() {
    save_settings(dir.files, file_settings(), dir.path());
    drills.random_series = [this](Session& s) {
      seen.push_back({s.settings.tone_hz, s.page_line, s.series_code, s.console.caps_lock()});
    };
    drills.callsigns = [](Session& s) {
      s.settings.tone_hz = 1234;
      s.page_line = 9;
      s.series_code = 42;
    };
  }
  int run(const std::string& keys) {
    p.keyboard.type(keys);
    return run_practice_program(p.platform, drills, practice_table(), dir.path());
  }
  struct Seen {
    float tone_hz;
    int page_line;
    float series_code;
    bool caps;
    bool operator==(const Seen&) const = default;
  };
  FakePlatform p;
  FakeFolder dir{p.files};
  PracticeDrills drills;
  std::vector<Seen> seen;
};

TEST(PracticeProgram, RestartWithoutSaveRestoresTheFileAndClearsCounters) {
  ProgramFixture f;
  EXPECT_EQ(f.run("DARAS"), 0);
  EXPECT_EQ(f.seen, (std::vector<ProgramFixture::Seen>{{1234, 9, 42, true}, {700, 0, 0, true}}));
}

TEST(PracticeProgram, SaveThenRestartKeepsTheValues) {
  ProgramFixture f;
  EXPECT_EQ(f.run("DGRAS"), 0);
  EXPECT_EQ(f.seen, (std::vector<ProgramFixture::Seen>{{1234, 0, 0, true}}));
  EXPECT_EQ(f.p.display.bells, 2);  // G and R
}

TEST(PracticeProgram, RestartRightAfterStartGivesTheSameSettings) {
  ProgramFixture f;
  PracticeSettings before = load_settings(f.dir.files, f.dir.path());
  std::vector<PracticeSettings> seen;
  f.drills.random_series = [&](Session& s) { seen.push_back(s.settings); };
  EXPECT_EQ(f.run("ARAS"), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], before);
  EXPECT_EQ(seen[1], before);
}

// kv39 saved while kv37 waited: kv37 sees it only after R, and a G first
// writes kv37's own copy back over it.
TEST(PracticeProgram, WhatTheChildSavedComesInOnlyThroughRestart) {
  ProgramFixture f;
  PracticeSettings child = file_settings();
  child.memories[0] = "CHILD";
  f.p.launcher.on_run = [&](const testing::FakeLauncher::Call&) {
    save_settings(f.dir.files, child, f.dir.path());
  };
  std::vector<std::string> memories;
  f.drills.random_series = [&](Session& s) { memories.push_back(s.settings.memories[0]); };
  EXPECT_EQ(f.run("EARAS"), 0);
  EXPECT_EQ(memories, (std::vector<std::string>{"CQ", "CHILD"}));

  ProgramFixture g;
  g.p.launcher.on_run = [&](const testing::FakeLauncher::Call&) {
    save_settings(g.dir.files, child, g.dir.path());
  };
  EXPECT_EQ(g.run("EGS"), 0);
  EXPECT_EQ(load_settings(g.dir.files, g.dir.path()).memories[0], "CQ");
}

TEST(PracticeProgram, MissingFileStopsBeforeTheMenu) {
  FakePlatform p;
  FakeFolder empty{p.files};
  try {
    run_practice_program(p.platform, PracticeDrills{}, practice_table(), empty.path());
    ADD_FAILURE() << "no stop";
  } catch (const StopError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 15), "File not found\n");
  }
  EXPECT_EQ(p.display.presents, 0);
}

// kv37 starts kv39, which saves a new speed and memory; back in kv37 a G
// writes kv37's own copy over it.
TEST(ProgramsTogether, KvThirtySevenSavingLastWins) {
  FakePlatform p;
  const FakeFolder dir{p.files};
  PracticeSettings file = testing::test_settings();
  file.reserved_text[0] = "KV37";
  file.memories = {"CQ r", "", "", "", "", "", "", "73 t"};
  save_settings(dir.files, file, dir.path());
  // A test whose keys run out would otherwise poll kv39's menu for ever.
  p.tone.on_sound = [](const testing::RecordedTone& t) {
    if (t.start > testing::seconds(4 * 3600))
      throw std::runtime_error("still sounding after 4 hours");
  };
  p.launcher.on_run = [&](const testing::FakeLauncher::Call& call) {
    ASSERT_EQ(call.program, "kv39");
    EXPECT_EQ(run_transmit_program(p.platform, dir.path()), 0);
    const PracticeSettings by_kv39 = load_settings(dir.files, dir.path());
    EXPECT_FLOAT_EQ(by_kv39.dot_ticks, 20.95f / 11);
    EXPECT_EQ(by_kv39.memories[1], "QRZ?");
  };
  // kv37: E; kv39: E + Escape, M 2 QRZ? Enter Enter, G, S; kv37: G, S.
  const std::string esc(1, kEscape), enter(1, kEnter);
  p.keyboard.type("EE+" + esc + "M2QRZ?" + enter + enter + "GSGS");
  EXPECT_EQ(run_practice_program(p.platform, PracticeDrills{}, practice_table(), dir.path()), 0);
  ASSERT_EQ(p.launcher.calls.size(), 1u);
  const PracticeSettings last = load_settings(dir.files, dir.path());
  EXPECT_FLOAT_EQ(last.dot_ticks, 20.95f / 20);
  EXPECT_EQ(last.memories[1], "");
  EXPECT_EQ(last.tone_hz, 800);
}

}  // namespace
}  // namespace kv
