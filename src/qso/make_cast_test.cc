#include "qso/make_cast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "qso/cast_steps.h"
#include "qso/qso_cycle.h"
#include "qso/qso_testing.h"
#include "vocabulary/vocabulary.h"

namespace kv {
namespace {

using testing::ms;
using testing::QsoFixture;

std::set<std::string> words(int first, int last) {
  std::set<std::string> out;
  for (int row = first; row <= last; ++row) out.insert(" " + std::string(word_entry(row)));
  return out;
}

struct CastFixture : QsoFixture {
  // A whole cast as a cycle draws it, from a generator state and a clock
  // time that differ for each n.
  const QsoCast& draw(int n) {
    p.clock.advance(ms(37 * n));
    s.rng.set_state(static_cast<uint32_t>(n) * 104729u);
    q.state.cast = QsoCast{};
    draw_cast(q);
    return q.state.cast;
  }
};

constexpr int kCasts = 300;

// The station with more power receives the stronger report; equal powers
// give equal strengths, unequal powers never do.
TEST(Reports, FollowThePowers) {
  const std::pair<int, int> powers[] = {{100, 100}, {1000, 1000}, {100, 500}, {500, 100}, {50, 60}};
  for (auto [p1, p2] : powers) {
    for (int n = 0; n < kCasts; ++n) {
      QsoFixture f;
      f.s.rng.set_state(static_cast<uint32_t>(n) * 7919u);
      QsoStation& a = f.q.state.cast.station1;
      QsoStation& b = f.q.state.cast.station2;
      a.power_w = p1;
      b.power_w = p2;
      draw_reports(f.q);
      if (p1 == p2) {
        EXPECT_EQ(a.strength, b.strength);
      } else {
        // Station 1 gives the higher S when station 2 is the stronger one.
        EXPECT_EQ(a.strength > b.strength, p2 > p1) << p1 << " " << p2 << " state " << n;
        EXPECT_NE(a.strength, b.strength);
      }
      for (const QsoStation* s : {&a, &b}) {
        EXPECT_GE(s->readability, 3);
        EXPECT_LE(s->readability, 5);
        EXPECT_GE(s->strength, 3);
        EXPECT_LE(s->strength, 9);
        EXPECT_EQ(s->report,
                  " " + std::to_string(s->readability) + std::to_string(s->strength) + "9");
      }
    }
  }
}

// Names come from the block of the word table that the groups select; when
// several groups apply, the last of the list wins.
TEST(Names, ComeFromTheBlockOfTheGroups) {
  struct Case {
    LanguageGroups groups;
    int first, last;
  } cases[] = {
      {{}, 266, 373},
      {{.japanese = true}, 62, 102},
      {{.asian_dx = true}, 103, 119},
      {{.italian = true}, 120, 141},
      {{.latin = true}, 141, 230},
      {{.russian = true}, 230, 253},
      {{.french = true}, 254, 268},
      {{.middle_east = true}, 374, 390},
      {{.german = true}, 391, 405},
      {{.european = true}, 404, 450},
      {{.japanese = true, .latin = true}, 141, 230},
      {{.latin = true, .european = true}, 404, 450},
  };
  const std::set<std::string> women = words(142, 168);
  for (const Case& k : cases) {
    const std::set<std::string> block = words(k.first, k.last);
    for (int n = 0; n < 100; ++n) {
      QsoFixture f;
      f.s.rng.set_state(static_cast<uint32_t>(n) * 7919u);
      f.q.state.cast.station1.groups = k.groups;
      f.q.state.cast.station2.groups = k.groups;
      draw_names(f.q);
      const QsoCast& c = f.q.state.cast;
      EXPECT_TRUE(block.contains(c.station1.name)) << c.station1.name << " rows " << k.first;
      EXPECT_TRUE(block.contains(c.station2.name)) << c.station2.name << " rows " << k.first;
      const bool yl = women.contains(c.station1.name) || women.contains(c.station2.name);
      EXPECT_EQ(c.yl_mark, yl ? " 88" : "") << c.station1.name << c.station2.name;
    }
  }
}

TEST(Groups, FromTheBeginningOfTheCall) {
  struct Case {
    const char* call;
    LanguageGroups groups;
  } cases[] = {
      {" LU1ABC", {.latin = true}},
      {" Q0XYZ", {.latin = true}},
      {" CX2AB", {.latin = true}},
      {" BV0AB", {.asian_dx = true}},
      {" UA3XX", {.russian = true}},
      {" RZ3AB", {.russian = true}},
      {" 4X6AB", {.middle_east = true}},
      {" 5H2AB", {.middle_east = true}},
      {" 5W1AB", {}},
      {" 5X4AB", {}},
      {" HA5AB", {.european = true}},
      {" HB9ABC", {.european = true}},
      {" DL8AB", {.german = true}},
      {" Y26AB", {.german = true}},
      {" F5AB", {.french = true}},
      {" IK8AB", {.italian = true}},
      {" HV1AB", {.italian = true}},
      {" K1ABC", {}},
      {" EA8/K1ABC", {.latin = true}},
  };
  for (const Case& k : cases) {
    QsoCast c;
    c.station1.call = k.call;
    c.station2.call = k.call;
    set_groups_from_calls(c);
    EXPECT_EQ(c.station1.groups, k.groups) << k.call;
    EXPECT_EQ(c.station2.groups, k.groups) << k.call;
  }
}

// Callsigns drawn from given rows: the home prefix alone, otherwise the
// prefix with the stations' suffix, four characters at least.
TEST(Callsigns, BuiltOnTheDrawnRow) {
  struct Case {
    int row;
    std::set<size_t> suffix_lengths;
    bool japanese;
  } cases[] = {
      {161, {0}, false},      {630, {0}, false},       {93, {2, 3}, false},  // K1: four at least
      {490, {1, 2, 3}, true}, {234, {1, 2, 3}, false}, {664, {1, 2, 3}, false},
      {88, {1, 2, 3}, false},  // a J below row 234 is not Japanese
  };
  for (const Case& k : cases) {
    for (int n = 0; n < 30; ++n) {
      QsoFixture f;
      f.s.rng.set_state(static_cast<uint32_t>(n) * 7919u);
      f.script_draws();
      f.draws.set(1, kPrefixRows, {k.row});
      EXPECT_FALSE(draw_next_callsign(f.q));
      const QsoCast& c = f.q.state.cast;
      const std::string prefix = " " + std::string(prefix_entry(k.row).prefix);
      ASSERT_TRUE(c.station1.call.starts_with(prefix)) << c.station1.call;
      const std::string suffix = c.station1.call.substr(prefix.size());
      EXPECT_TRUE(k.suffix_lengths.contains(suffix.size())) << c.station1.call;
      EXPECT_EQ(suffix.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
      EXPECT_EQ(c.station1.qth, " " + std::string(prefix_entry(k.row).place));
      EXPECT_EQ(c.japanese_contact, k.japanese) << k.row;
      EXPECT_EQ(c.station1.groups.japanese, k.japanese) << k.row;
    }
  }
}

TEST(Callsigns, FillStationsThenManagers) {
  QsoFixture f;
  f.script_draws();
  f.draws.set(1, kPrefixRows, {93, 95, 475, 476});
  EXPECT_FALSE(draw_next_callsign(f.q));
  EXPECT_FALSE(draw_next_callsign(f.q));
  EXPECT_FALSE(draw_next_callsign(f.q));
  EXPECT_TRUE(draw_next_callsign(f.q));
  const QsoCast& c = f.q.state.cast;
  EXPECT_TRUE(c.station1.call.starts_with(" K1"));
  EXPECT_TRUE(c.station2.call.starts_with(" K3"));
  EXPECT_TRUE(c.manager1.starts_with(" HA5"));
  EXPECT_TRUE(c.manager2.starts_with(" HB9"));
  EXPECT_EQ(c.station2.qth, " BALTIMORE");
  EXPECT_EQ(c.station1.groups, LanguageGroups{});
}

TEST(SpecialPlaces, UshuaiaAndResistenciaBlocks) {
  struct Case {
    const char* call;
    const char* qth;
  } cases[] = {{" LU8XAB", " RIO GALLEGOS"},
               {" LU8XOZ", " RIO GALLEGOS"},
               {" LU8XPA", " USHUAIA"},
               {" LU7GAA", " RESISTENCIA"},
               {" LU7GZZ", " USHUAIA"}};
  for (const Case& k : cases) {
    QsoCast c;
    c.station2.call = k.call;
    c.station2.qth = " USHUAIA";
    set_special_places(c);
    EXPECT_EQ(c.station2.qth, k.qth) << k.call;
  }
}

// A portable stem from rows 1-161 is two characters, from 162-232 three,
// from 233 none (the place still changes); station 1 first, then station 2.
TEST(Portable, StemsByRow) {
  struct Case {
    int row;
    std::string call, qth;
  } cases[] = {
      {93, " K1/DL8XY", " BANGOR ME"},
      {161, " Q0/DL8XY", " VERDA"},
      {169, " EA6/DL8XY", " PALMA"},
      {233, " DL8XY", " VERDA"},
  };
  for (const Case& k : cases) {
    QsoFixture f;
    f.script_draws();
    f.q.state.cast = testing::sample_cast();
    f.draws.set(1, 15, {15, 15});
    f.draws.set(1, 233, {102, k.row});
    draw_portable(f.q);
    const QsoCast& c = f.q.state.cast;
    EXPECT_EQ(c.station1.call, " OX/K1ABC");
    EXPECT_EQ(c.station2.call, k.call) << k.row;
    EXPECT_EQ(c.station2.qth, k.qth) << k.row;
    EXPECT_EQ(c.portable_state, 2);
    EXPECT_TRUE(c.station2.groups.german);  // groups of the call before the stem
  }
}

// The home station speaks with its fixed data wherever it turns up, also
// when it operates portable.
TEST(HomeStation, AlwaysSpeaksWithItsFixedData) {
  for (const char* home_call : {" Q0XYZ", " EA8/Q0XYZ"}) {
    for (int n = 0; n < 50; ++n) {
      CastFixture f;
      f.s.rng.set_state(static_cast<uint32_t>(n) * 7919u);
      QsoCast& c = f.q.state.cast;
      c.station1.call = " K1ABC";
      c.station2.call = home_call;
      c.manager1 = " W2QSL";
      c.manager2 = " DJ7QQ";
      while (make_cast(f.q) != CastStep::done) {
      }
      const QsoStation& h = c.station2;
      EXPECT_TRUE(h.call.ends_with("Q0XYZ"));
      EXPECT_EQ(h.name, " BRUNO");
      EXPECT_EQ(h.qth, " VERDA");
      EXPECT_EQ(h.box, " 8314");
      EXPECT_EQ(h.zip, " 47000");
      EXPECT_EQ(h.rig, " TS450S");
      EXPECT_EQ(h.antenna, " VEE");
      EXPECT_EQ(h.amplifier, " 30L1 4 TUBES 572B");
      EXPECT_EQ(h.power_w, 1000);
      EXPECT_NE(c.station1.name, " BRUNO");
    }
  }
}

// Whole casts with tones and speeds of their own: within the ranges, the
// two stations never at one speed, station 2 within 99 Hz of station 1
// after a conversation but anywhere in the range after a pile-up.
TEST(WholeCast, TonesAndSpeedsVary) {
  for (int previous_kind : {1, 5}) {
    CastFixture f;
    f.s.settings.vary_tone = 1;
    f.s.settings.vary_speed = 1;
    f.q.state.qso_kind = previous_kind;
    bool far_apart = false;
    for (int n = 0; n < kCasts; ++n) {
      const QsoCast& c = f.draw(n);
      for (const QsoStation* s : {&c.station1, &c.station2}) {
        EXPECT_GE(s->tone_hz, 500);
        EXPECT_LE(s->tone_hz, 900);
        EXPECT_GE(s->speed_wpm, 15);
        EXPECT_LE(s->speed_wpm, 25);
        EXPECT_EQ(s->dot_ticks, kSpeedConstant / static_cast<float>(s->speed_wpm));
        EXPECT_EQ(s->dash_ticks, s->dot_ticks * 3);
        EXPECT_GE(callsign_of(s->call).size(), 4u);
        EXPECT_FALSE(s->name.empty());
      }
      EXPECT_NE(c.station1.speed_wpm, c.station2.speed_wpm);
      EXPECT_NE(c.station1.call, c.station2.call);
      EXPECT_NE(c.manager1, c.manager2);
      EXPECT_FALSE(c.manager2.empty());
      const float apart = std::abs(c.station1.tone_hz - c.station2.tone_hz);
      if (previous_kind != 5) {
        EXPECT_LE(apart, 99);
      }
      far_apart = far_apart || apart > 99;
      EXPECT_EQ(c.station1.power_w == c.station2.power_w,
                c.station1.strength == c.station2.strength);
    }
    EXPECT_EQ(far_apart, previous_kind == 5);
  }
}

TEST(WholeCast, WithoutVaryingBothUseTheConfiguredVoice) {
  CastFixture f;
  for (int n = 0; n < 20; ++n) {
    const QsoCast& c = f.draw(n);
    for (const QsoStation* s : {&c.station1, &c.station2}) {
      EXPECT_EQ(s->tone_hz, 800);
      EXPECT_EQ(s->dot_ticks, f.s.settings.dot_ticks);
      EXPECT_EQ(s->dash_ticks, f.s.settings.dash_ticks);
      EXPECT_EQ(s->speed_wpm, 0);  // so no QRS exchange can arise
    }
  }
}

// Settings only a damaged file can hold still give a cast at once.
TEST(WholeCast, DamagedRangesStillEnd) {
  struct Case {
    float low_hz, high_hz, min_wpm, max_wpm;
  } cases[] = {
      {900, 500, 15, 25},  // low tone above the high one
      {600, 600, 20, 20},  // one tone, one speed
      {500, 900, 25, 15},  // speeds the wrong way round
      {500, 900, 0, 0},    // no speed at all
      {500, 900, 20, 21},  // two speeds only
  };
  for (const Case& k : cases) {
    CastFixture f;
    PracticeSettings& st = f.s.settings;
    st.vary_tone = 1;
    st.vary_speed = 1;
    st.pileup_low_hz = k.low_hz;
    st.pileup_high_hz = k.high_hz;
    st.pileup_min_speed = k.min_wpm;
    st.pileup_max_speed = k.max_wpm;
    for (int n = 0; n < 20; ++n) {
      const QsoCast& c = f.draw(n);
      const float lo = std::min(k.low_hz, k.high_hz), hi = std::max(k.low_hz, k.high_hz);
      EXPECT_GE(c.station2.tone_hz, lo);
      EXPECT_LE(c.station2.tone_hz, hi);
      EXPECT_GT(c.station1.dot_ticks, 0);
      if (k.min_wpm != k.max_wpm) {
        EXPECT_NE(c.station1.speed_wpm, c.station2.speed_wpm);
      }
    }
  }
}

}  // namespace
}  // namespace kv
