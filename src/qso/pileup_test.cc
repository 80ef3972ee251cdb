#include "qso/pileup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qso/qso_testing.h"

namespace kv {
namespace {

using ::testing::ElementsAreArray;
using testing::QsoFixture;
using testing::sample_cast;

using Lines = std::vector<std::string>;

struct PileupFixture : QsoFixture {
  PileupFixture() {
    q.state.cast = sample_cast();
    q.state.qso_kind = 5;
    q.state.pileup_length = 5;
    script_draws();
  }
  // A contact after the first: the DX is on the air with its QSL data.
  void dx_already_on_air() {
    q.state.dx_on_air = true;
    q.state.split = " 4";
    q.state.pileup_route = QslRoute::bureau;
    q.state.pileup_count = 1;
  }
};

// A pile-up of one contact: the CQ, one caller, and the DX closes with its
// QSL information and the sign-off; then a fresh page.
TEST(Pileup, LengthOneSendsCqWorksOneCallerAndCloses) {
  PileupFixture f;
  f.q.state.pileup_length = 1;
  f.draws.set(1, 4, {2});
  f.draws.set(1, 1000, {321});
  play_pileup_contact(f.q);
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: DE DL8XY DL8XY K",
                            "S1: DL8XY 589 589 BK",
                            "S2: BK 579 579 BK",
                            "S1: BK QSL VIA BOX 321, BANGOR ME TU, NW CL 73 DE K1ABC @EE",
                        }));
  EXPECT_FALSE(f.q.state.stay_in_pileup);
  EXPECT_EQ(f.q.state.pileup_count, 0);
  end_pileup_contact(f.q);
  EXPECT_FALSE(f.q.state.dx_on_air);
  EXPECT_EQ(f.q.state.cast.station1.call, "");
}

// One contact in the middle of a pile-up, for each form of the caller's
// call, the DX's answer, the caller's reply and the DX's ending.
TEST(Pileup, ContactSentences) {
  struct Case {
    int c, d, f, g;
    Lines said;
  } cases[] = {
      {1, 1, 1, 1, {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589 589 BK", "S2: BK 579 579 BK", "S1: TU"}},
      {2, 2, 2, 2, {"S2: DL8XY", "S1: DL8XY 589 BK", "S2: BK DE DL8XY 579 TU", "S1: 73 TU"}},
      {3,
       3,
       3,
       3,
       {"S2: DE DL8XY K", "S1: DL8XY 5NN", "S2: 579 579 TU", "S1: BK QSL BURO BURO TU"}},
      {4, 4, 4, 4, {"S2: DE DL8XY BK", "S1: DL8XY 589 TU", "S2: 579 TU", "S1: TU QRZ DE K1ABC"}},
      {5, 5, 5, 5, {"S2: DL8XY DL8XY #K", "S1: DL8XY 5NN BK", "S2: 5NN TU", "S1: TU DE K1ABC QRZ"}},
      {1,
       6,
       6,
       6,
       {"S2: DE DL8XY DL8XY K", "S1: DL8XY 5NN 5NN BK", "S2: 5NN 5NN BK", "S1: TU QRZ UP"}},
      {1, 7, 7, 7, {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589", "S2: 579 EE", "S1: 73 DE K1ABC UP"}},
      {1,
       8,
       8,
       8,
       {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589", "S2: 599 BK", "S1: TU QRZ DE K1ABC 4UP"}},
      {1,
       1,
       9,
       9,
       {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589 589 BK", "S2: 579 579 73 EE",
        "S1: TU DE K1ABC 4UP"}},
      {1,
       1,
       1,
       10,
       {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589 589 BK", "S2: BK 579 579 BK", "S1: TU K1ABC 4UP"}},
      {1,
       1,
       1,
       11,
       {"S2: DE DL8XY DL8XY K", "S1: DL8XY 589 589 BK", "S2: BK 579 579 BK", "S1: TU QRZ?"}},
  };
  for (const Case& k : cases) {
    PileupFixture f;
    f.dx_already_on_air();
    f.draws.set(1, 5, {k.c});
    f.draws.set(1, 8, {k.d});
    f.draws.set(1, 10, {k.f});
    f.draws.set(1, 11, {k.g});
    play_pileup_contact(f.q);
    EXPECT_THAT(f.said(), ElementsAreArray(k.said)) << k.c << k.d << k.f << k.g;
    EXPECT_TRUE(f.q.state.stay_in_pileup);
    EXPECT_EQ(f.q.state.pileup_count, 2);
  }
}

// A caller asking for the QSL information always gets it; the sign-off
// comes only with the contact that closes the pile-up.
TEST(Pileup, QslInfoAskedGetsTheRouteWithoutSignOff) {
  PileupFixture f;
  f.dx_already_on_air();
  f.q.state.pileup_route = QslRoute::manager;
  f.draws.set(1, 10, {10});
  f.draws.set(1, 11, {1});
  play_pileup_contact(f.q);
  EXPECT_EQ(f.said()[2], "S2: 579 QSL INFO? BK");
  EXPECT_EQ(f.said()[3], "S1: BK QSL VIA W2QSL TU");
}

// Answer forms 7 and 8: each of k passes may ask for the rest of a partly
// copied call, but only when the DX's readability is below 5.
TEST(Pileup, PartialCallQueryOnlyBelowReadabilityFive) {
  PileupFixture f;
  f.dx_already_on_air();
  f.q.state.cast.station1.readability = 4;
  f.q.state.cast.station1.report = " 489";
  f.draws.set(1, 8, {7});
  f.draws.set(1, 3, {2});
  f.draws.set(1, 4, {1, 2});
  f.draws.set(0, 1, {1, 1, 0, 0});
  f.draws.set(0, 2, {2, 1});
  play_pileup_contact(f.q);
  EXPECT_THAT(f.said(),
              ElementsAreArray(Lines{
                  "S2: DE DL8XY DL8XY K",
                  "S1: 8X?? K",
                  "S2: DE DL8XY DL8XY K",
                  "S1: DL?? K",
                  "S2: DE DL8XY K",
                  "S1: DL8XY  489 BK",  // the call, a blank, then the report with its own blank
                  "S2: BK 579 579 BK",
                  "S1: TU",
              }));

  PileupFixture clear;
  clear.dx_already_on_air();
  clear.draws.set(1, 8, {8});
  clear.draws.set(1, 3, {3});
  play_pileup_contact(clear.q);
  EXPECT_EQ(clear.said()[1], "S1: DL8XY 589");
  EXPECT_EQ(clear.lines.size(), 4u);
}

// After a contact the caller goes and the DX keeps its call, place, voice
// and QSL data.
TEST(Pileup, EndOfContactKeepsTheDx) {
  PileupFixture f;
  f.dx_already_on_air();
  QsoCast& c = f.q.state.cast;
  c.station1.box = " 55";
  c.station1.speed_wpm = 22;
  c.repeat_prefix = " BK";
  end_pileup_contact(f.q);
  EXPECT_EQ(c.station1.call, " K1ABC");
  EXPECT_EQ(c.station1.qth, " BANGOR ME");
  EXPECT_EQ(c.station1.tone_hz, 700);
  EXPECT_EQ(c.station1.speed_wpm, 22);
  EXPECT_EQ(c.station1.dot_ticks, 1.0f);
  EXPECT_EQ(c.station1.box, " 55");
  EXPECT_EQ(c.manager1, " W2QSL");
  EXPECT_EQ(c.station1.name, "");
  EXPECT_EQ(c.station1.report, "");
  EXPECT_EQ(c.station1.power_w, 0);
  EXPECT_EQ(c.station2.call, "");
  EXPECT_EQ(c.station2.tone_hz, 0);
  EXPECT_EQ(c.manager2, "");
  EXPECT_EQ(c.repeat_prefix, "");
  EXPECT_TRUE(f.q.state.dx_on_air);
  EXPECT_EQ(f.q.state.split, " 4");
}

}  // namespace
}  // namespace kv
