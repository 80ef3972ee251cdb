/*
 * Plays the four forms with a known cast and scripted random draws, then compares the sentences
 * sent. A test builds a FormFixture, changes the cast fields and queues the draw values its case
 * depends on, calls play, and reads the result through said(), which marks each sentence S1 or S2.
 * Draw values are queued by their range, so a list for 1 to 4 does not disturb one for 1 to 1000.
 * Cast changes and queued draws must come before play. The tests with whole expected lists fix the
 * order of sentences; the others look for single sentences or neighbours.
 */
#include "qso/conversation_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qso/qso_testing.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;
using testing::QsoFixture;
using testing::sample_cast;

using Lines = std::vector<std::string>;

// Starts from the sample cast: K1ABC, JOHN in BANGOR ME with 100 W, and DL8XY, HANS in KOLN with
// 500 W. Station 1 gives 589 and station 2 gives 579. The expected texts below depend on these
// values, so a change to the sample cast breaks them.
struct FormFixture : QsoFixture {
  FormFixture() {
    q.state.cast = sample_cast();
    script_draws();
  }
  void play(int kind) {
    // The kind is stored as well as passed, so the run's state agrees with the form being played.
    q.state.qso_kind = kind;
    play_conversation(q, kind);
  }
  // Every line is sent in its speaker's voice.
  void expect_voices() const {
    // Colour 2 marks station 1; any other colour is taken as station 2. With no lines sent the
    // loop checks nothing, so it belongs after play.
    for (const SentLine& l : lines) {
      const QsoStation& st = l.colour == 2 ? q.state.cast.station1 : q.state.cast.station2;
      EXPECT_EQ(l.tone_hz, st.tone_hz) << l.text;
      EXPECT_EQ(l.dot_ticks, st.dot_ticks) << l.text;
    }
  }
};

// Form 1 to its end: station 1 asks for QSL by box, station 2 by manager.
TEST(Form1, PlaysEverySentenceInOrder) {
  FormFixture f;
  // Draws from 1 to 4 choose the QSL routes in the order the form asks for them. Here station 1
  // comes first: 2 is its box, and 3 is station 2's manager.
  f.draws.set(1, 4, {2, 3});
  // The box number, spoken twice in the request and once in station 2's confirmation. It is needed
  // because station 1's route is the box.
  f.draws.set(1, 1000, {123});
  // The ZIP that goes with box 123, drawn from its own range.
  f.draws.set(1, 10000, {4567});
  f.play(1);
  // The whole list must match, so an extra, missing or moved sentence fails. The two powers cover
  // both equipment branches: 100 W gives the plain "RUNNING ABT" and 500 W names the amplifier.
  // The unequal reports lead to "UR RST IS 579 579".
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                            "S1: DL8XY DE K1ABC -",
                            "S1: TNX FER CALL OM -",
                            "S1: UR RST IS 589 589 FB -",
                            "S1: THE NAME HR IS JOHN JOHN, ES MY QTH IS BANGOR ME, BANGOR ME -",
                            "S1: MY RIG IS FT1000, ANTENNA IS DIPOLE.",
                            "S1: RUNNING ABT 100W 100W -",
                            "S1: THE WX HR IS SUNNY, ES THE TEMP IS 23C 23C -",
                            "S1: TNX FER NICE QSO DR OM -",
                            "S1: HW? # DL8XY DE K1ABC $",
                            "S2: K1ABC DE DL8XY -",
                            "S2: OK DR JOHN TNX FOR 589 RPRT ES INFO FM BANGOR ME -",
                            "S2: UR RST IS 579 579 QSB -",
                            "S2: NAME IS HANS HANS ES QTH IS KOLN, KOLN -",
                            "S2: HR RIG IS TS850S ES ANT IS 4EL YAGI.",
                            "S2: LIN AMP ALFA 87A, RUN ABT 500W 500W -",
                            "S2: TNX JOHN FOR QSO HPE CUAGN, 73 ES GD DX FM KOLN @#",
                            "S2: K1ABC DE DL8XY TU $",
                            "S1: DL8XY DE K1ABC -",
                            "S1: DR HANS OK TNX FOR REPORT 579 FROM KOLN ES INFO -",
                            "S1: PSE QSL VIA BOX 123 123, ZIP 4567 4567, BANGOR ME -",
                            "S1: NW TNX FOR QSO HANS 73 ES DX @#",
                            "S1: DL8XY DE K1ABC $",
                            "S2: K1ABC DE DL8XY -",
                            "S2: RRR JOHN, MY QSL SURE VIA BOX 123, ZIP 4567.",
                            "S2: PSE UR QSL VIA DJ7QQ DJ7QQ -",
                            "S2: TNX FOR QSO JOHN, MY BEST WISHES TO YOU ES FAMILY, 73 DX @#",
                            "S2: K1ABC DE DL8XY TU EE",
                            "S1: DE K1ABC, OK QSL SURE VIA DJ7QQ -",
                            "S1: 73 TU DE K1ABC EE",
                            "S2: EE",
                        }));
  f.expect_voices();
}

// Form 2 to its end: station 2 wants the bureau, station 1 a manager.
TEST(Form2, PlaysEverySentenceInOrder) {
  FormFixture f;
  // In this form station 2 states its route first, so 1 is station 2's bureau and 3 is station 1's
  // manager, the reverse of the station order in form 1.
  f.draws.set(1, 4, {1, 3});
  f.play(2);
  // No box or ZIP values are queued because neither route is a box. Station 2's greeting GA
  // returns in its farewell, "GB GA DR JOHN".
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                            "S1: DL8XY DE K1ABC -",
                            "S1: GM TNX FER CALL -",
                            "S1: UR RST 589 589 FB -",
                            "S1: HR BANGOR ME, BANGOR ME, NAME IS JOHN JOHN -",
                            "S1: HW CPY? # DL8XY DE K1ABC $",
                            "S2: K1ABC DE DL8XY -",
                            "S2: GA JOHN TNX FER 589 FM BANGOR ME -",
                            "S2: UR RST IS 579 579 QSB -",
                            "S2: HR OP HANS HANS ES QTH KOLN, KOLN -",
                            "S2: PSE QSL VIA BURO BURO -",
                            "S2: OK DR JOHN? #",
                            "S2: K1ABC DE DL8XY $",
                            "S1: DL8XY DE K1ABC -",
                            "S1: RRR DR HANS TNX FOR MY 579 IN KOLN -",
                            "S1: QSL SURE VIA BURO, PSE UR QSL VIA W2QSL W2QSL -",
                            "S1: NW QRU, TNX FER FB QSO DR HANS, 73 ES DX @#",
                            "S1: DL8XY DE K1ABC TU $",
                            "S2: K1ABC DE DL8XY -",
                            "S2: OK DR JOHN SOLID, QSL SURE VIA W2QSL -",
                            "S2: TNX FER QSO HPE CUAGN 73 ES DX GD LUCK GB GA DR JOHN @#",
                            "S2: K1ABC DE DL8XY TU EE",
                            "S1: GL EE",
                        }));
  f.expect_voices();
}

// Form 3 to its end, with equal reports: the compliment on the rig.
TEST(Form3, PlaysEverySentenceInOrder) {
  FormFixture f;
  // Station 1 gives 589 too, so this selects the "UR RST ALSO" sentence; the sample's 579 would
  // give "UR RST IS".
  f.q.state.cast.station2.report = " 589";
  // Station 1 is asked first again: 3 gives it the manager W2QSL, 2 gives station 2 a box.
  f.draws.set(1, 4, {3, 2});
  // The antenna height in metres, drawn once and spoken twice as "12M 12M".
  f.draws.set(6, 55, {12});
  // Box 77 and ZIP 9000 go to station 2 this time, as station 1 uses a manager.
  f.draws.set(1, 1000, {77});
  f.draws.set(1, 10000, {9000});
  f.play(3);
  // Station 1's 23 degrees earn "FB TEMP", while the 8 degrees are station 2's own. That sentence
  // ends in a space after its dash, and the comparison is exact, so the space has to stay.
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                            "S1: DL8XY DE K1ABC -",
                            "S1: GM TNX FER CALL OM, UR RST 589 589 FB -",
                            "S1: HR OP JOHN JOHN, ES QTH BANGOR ME, BANGOR ME -",
                            "S1: RIG FT1000, ANT DIPOLE.",
                            "S1: RUNNING ABT 100W 100W -",
                            "S1: WX SUNNY, 23C 23C -",
                            "S1: HW? # DL8XY DE K1ABC $",
                            "S2: K1ABC DE DL8XY FB -",
                            "S2: OK DR JOHN GA TKS FER 589 RPRT AND INFO FROM BANGOR ME -",
                            "S2: UR RST ALSO 589 HI HI QSB, UR RIG ES ANT DOING NICE JOB -",
                            "S2: NAME IS HANS HANS ES QTH IS KOLN, KOLN -",
                            "S2: MY RIG IS TS850S, ES ANT IS 4EL YAGI AT 12M 12M.",
                            "S2: LIN AMP ALFA 87A, RUN ABT 500W 500W -",
                            "S2: UR WX FB TEMP HI HI DR JOHN, HR WX CLOUDY ES 8C 8C - ",
                            "S2: TNX JOHN FOR QSO HPE CUAGN VY SOON.",
                            "S2: 73 AND GOOD DX FROM KOLN @#",
                            "S2: K1ABC DE DL8XY TU $",
                            "S1: DL8XY DE K1ABC -",
                            "S1: DR HANS OK TNX FOR MY REPORT 589 FROM KOLN -",
                            "S1: PSE UR QSL VIA W2QSL W2QSL -",
                            "S1: NW TNX FOR QSO HANS 73 ES DX #",
                            "S1: DL8XY DE K1ABC @TU EE",
                            "S2: K1ABC DE DL8XY -",
                            "S2: OK JOHN, MY QSL SURE VIA W2QSL.",
                            "S2: PSE QSL VIA BOX 77 77, ZIP 9000 9000, KOLN -",
                            "S2: NW TNX FOR FINE QSO, BEST OF LUCK JOHN, 73 DX ES CUL @#",
                            "S2: K1ABC DE DL8XY TU EE",
                            "S1: DE K1ABC OK QSL SURE VIA BOX 77, ZIP 9000, KOLN 73 TU EE",
                        }));
  f.expect_voices();
}

// Station 2's comment on station 1's temperature.
TEST(Form3, WeatherCommentFollowsTheTemperature) {
  // The values sit on both sides of each limit, 9 and 10, then 24 and 25, with 0 and 34 as the
  // ends of the range the cast draws. The two leading spaces copy the form in which the cast
  // stores a temperature.
  struct Case {
    const char* temperature;
    const char* comment;
  } cases[] = {{"  0", "VY COLD"},  {"  9", "VY COLD"},  {"  10", "FB TEMP"},
               {"  24", "FB TEMP"}, {"  25", "VY WARM"}, {"  34", "VY WARM"}};
  for (const Case& k : cases) {
    // A new fixture for each case keeps the sentences of an earlier case out of this one's result.
    FormFixture f;
    f.q.state.cast.station1.temperature = k.temperature;
    f.play(3);
    // Contains compares complete sentences here, so the wording around the comment and the final
    // space are checked as well.
    EXPECT_THAT(f.said(), Contains("S2: UR WX " + std::string(k.comment) +
                                   " HI HI DR JOHN, HR WX CLOUDY ES 8C 8C - "))
        << k.temperature;
  }
}

// Form 4 to its end between two non-Japanese stations choosing "CBA" both.
TEST(Form4, PlaysEverySentenceInOrder) {
  FormFixture f;
  // In this form 2 stands for "CBA", whereas in forms 1 and 3 the same number gives the box.
  f.draws.set(1, 4, {2, 2});
  f.play(4);
  // With "CBA" on both sides, station 2 confirms and asks in one sentence, marked by "ALSO".
  // Neither callsign calls for a special farewell, so the contact closes with "73 EE".
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                            "S1: DL8XY DE K1ABC -",
                            "S1: GM TNX FER CALL -",
                            "S1: UR RST 589 589 FB -",
                            "S1: NAME IS JOHN JOHN -",
                            "S1: PSE QSL VIA CBA CBA -",
                            "S1: HW CPY? # DL8XY DE K1ABC $",
                            "S2: K1ABC DE DL8XY -",
                            "S2: GA JOHN TNX FER 589 -",
                            "S2: UR RST IS 579 579 QSB -",
                            "S2: OP HANS HANS ES QTH KOLN, KOLN -",
                            "S2: QSL SURE, PSE UR QSL ALSO VIA CBA - ",
                            "S2: OK DR JOHN? -",
                            "S2: NW MANY TNX FER FB QSO JOHN, 73 ES DX GA #",
                            "S2: K1ABC DE DL8XY $",
                            "S1: DL8XY DE K1ABC -",
                            "S1: OK HANS TNX 579, QSL SURE VIA CBA -",
                            "S1: TNX FER QSO 73 ES DX GM HANS @#",
                            "S1: DL8XY DE K1ABC $",
                            "S2: 73 EE",
                        }));
  f.expect_voices();
}

// A Japanese station 2 calls a station 1 from elsewhere: " SAN" on both
// names, " SAYONARA" from both, and a detail repeat asks only for the report.
TEST(Form4, JapaneseCallerSaysSanAndSayonara) {
  FormFixture f;
  QsoCast& c = f.q.state.cast;
  // A readability of 4 makes station 1 ask for a detail again. The report is a finished string
  // that does not follow the readability by itself, so the next line changes it to match.
  c.station1.readability = 4;
  c.station1.report = " 489";
  c.station2.call = " JA3XYZ";
  c.station2.name = " HIRO";
  // Cleared first, so that japanese is the one group set whatever the sample station had.
  c.station2.groups = {};
  c.station2.groups.japanese = true;
  // Set by hand because the test fills the cast directly and runs none of the steps that prepare
  // it.
  c.japanese_contact = true;
  // The second value, 3, is station 2's route: the manager DJ7QQ that station 1 confirms below.
  f.draws.set(1, 4, {1, 3});
  f.draws.set(0, 2, {0});  // would ask for the name, but a Japanese contact asks for the report
  f.play(4);
  const Lines said = f.said();
  EXPECT_THAT(said, Contains("S2: GA JOHN SAN TNX FER 489 -"));
  // " SAN" goes with a name when the partner is addressed, not when the operator gives his own.
  EXPECT_THAT(said, Contains("S2: OP HIRO HIRO ES QTH KOLN, KOLN -"));
  EXPECT_THAT(said, Contains("S2: NW MANY TNX FER FB QSO JOHN SAN, 73 ES DX SAYONARA #"));
  EXPECT_THAT(said, Contains("S1: PSE AGN RST RST? BK"));
  // A draw of 0 asks for the name in an ordinary contact, as the form 1 repeat test shows, so this
  // proves the draw was overridden.
  EXPECT_THAT(said, Not(Contains("S1: PSE UR NAME? AGN BK")));
  // The " BK" in front shows that the repeat took place just before this sentence.
  EXPECT_THAT(said, Contains("S1: BK OK HIRO SAN TNX 579, QSL SURE VIA DJ7QQ -"));
  EXPECT_THAT(said, Contains("S1: TNX FER QSO 73 ES DX SAYONARA HIRO SAN @#"));
  EXPECT_EQ(said.back(), "S2: SAYONARA EE");
}

// The farewell word from the callsign: Israel and Hawaii, from either side.
TEST(Form4, FarewellWordsFromTheCallsign) {
  // The farewell carries its own leading space, and an empty one means no special word. The last
  // case guards the limit of the rule: 4X6 and 4Z calls get " SHALOM", but 4X4AB gets nothing. The
  // special call stands on either side, so both stations' calls are tested.
  struct Case {
    std::string call1, call2, farewell;
  } cases[] = {
      {" K1ABC", " 4X6AB", " SHALOM"}, {" K1ABC", " 4Z5XY", " SHALOM"},
      {" K1ABC", " KH6XX", " ALOHA"},  {" 4X6AB", " DL8XY", " SHALOM"},
      {" NH6QQ", " DL8XY", " ALOHA"},  {" K1ABC", " 4X4AB", ""},
  };
  for (const Case& k : cases) {
    FormFixture f;
    f.q.state.cast.station1.call = k.call1;
    f.q.state.cast.station2.call = k.call2;
    f.play(4);
    const Lines said = f.said();
    // Without a special word the last sentence must be the plain "73 EE".
    if (k.farewell.empty()) {
      EXPECT_EQ(said.back(), "S2: 73 EE") << k.call1 << k.call2;
    } else {
      EXPECT_EQ(said.back(), "S2:" + k.farewell + " EE") << k.call1 << k.call2;
      // Station 1 has to use the same word as station 2, even where the special callsign is the
      // partner's.
      EXPECT_THAT(said, Contains("S1: TNX FER QSO 73 ES DX" + k.farewell + " HANS @#"));
    }
  }
}

// Both stations ask for QSL by box in form 2: station 1 confirms the box of
// station 2 and then asks for its own, with a fresh box number.
TEST(Form2, BothBoxesGiveTwoLines) {
  FormFixture f;
  // Here 4 gives the box, since form 2 uses the route table with the box last.
  f.draws.set(1, 4, {4, 4});
  // Station 2 takes 10 and 11. Station 1's box is drawn twice: 20 and 21 occur in no expected
  // sentence, and 30 and 31 are the numbers spoken.
  f.draws.set(1, 1000, {10, 20, 30});
  f.draws.set(1, 10000, {11, 21, 31});
  f.play(2);
  const Lines said = f.said();
  EXPECT_THAT(said, Contains("S2: PSE QSL VIA BOX 10 10, ZIP 11 11, KOLN -"));
  const auto confirm = std::find(said.begin(), said.end(), "S1: QSL SURE VIA BOX 10, 11, KOLN -");
  // Stops the test if the sentence was not found, as the next line reads the element after it.
  ASSERT_NE(confirm, said.end());
  // Checking the neighbour proves the order, confirmation first and request second, which two
  // separate Contains checks would not.
  EXPECT_EQ(*(confirm + 1), "S1: PSE QSL VIA BOX 30 30, ZIP 31 31, BANGOR ME -");
  // Station 2 must confirm 30 and 31, so the fresh numbers have to be stored in station 1 and not
  // just spoken.
  EXPECT_THAT(said, Contains("S2: OK DR JOHN SOLID, QSL SURE VIA BOX 30, ZIP 31, BANGOR ME -"));
}

// A home station asks for QSL by its own box in every form, and in form 3
// announces its amplifier instead of its power.
TEST(HomeStation, AsksForItsBoxInEveryForm) {
  for (int kind = 1; kind <= 4; ++kind) {
    FormFixture f;
    QsoStation& home = f.q.state.cast.station2;
    // This call makes station 2 the home station. The other fields are filled in here because
    // apply_home_station does not run in this test.
    home.call = " Q0XYZ";
    home.qth = " VERDA";
    home.box = " 8314";
    home.zip = " 47000";
    home.power_w = 1000;
    f.draws.set(1, 4, {1, 1});  // the home station's own choice is ignored
    f.play(kind);
    // Matches just the part the forms share, so the words leading up to the box may differ between
    // them.
    EXPECT_THAT(f.said(), Contains(::testing::HasSubstr("BOX 8314 8314, ZIP 47000 47000, VERDA -")))
        << "form " << kind;
    // Form 3 has a fixed amplifier sentence for a home station; form 1 would build one from the
    // amplifier and power fields.
    if (kind == 3) {
      EXPECT_THAT(f.said(),
                  Contains("S2: LINEAR AMP IS 30L1 4 TUBES 572B RUNNING ABOUT 1KW 1KW -"));
    }
  }
}

// Station 1 asking for a detail again puts " BK" before its next sentence;
// without a repeat there is none.
TEST(Form1, DetailRepeatPutsBkBeforeTheNextSentence) {
  FormFixture f;
  QsoCast& c = f.q.state.cast;
  // Lower readability lets station 1 ask for repeats, and the report is kept in step with it.
  c.station1.readability = 4;
  c.station1.report = " 489";
  f.draws.set(1, 2, {1, 2});  // one call repeat, then two detail repeats
  // 2 asks for the QTH and 0 for the name, in that order.
  f.draws.set(0, 2, {2, 0});
  f.play(1);
  const Lines said = f.said();
  // Finds the first request; the following checks count on from it, so nothing may come between
  // request and answer.
  const auto asked = std::find(said.begin(), said.end(), "S1: PSE AGN UR QTH? BK");
  ASSERT_NE(asked, said.end());
  EXPECT_EQ(*(asked + 1), "S2: BK QTH KOLN, KOLN? BK");
  // The second request starts with "BK" itself, as it follows station 2's answer.
  EXPECT_EQ(*(asked + 2), "S1: BK PSE UR NAME? AGN BK");
  EXPECT_EQ(*(asked + 3), "S2: BK NAME HANS HANS? BK");
  // After the last repeat the normal sentence goes on with "BK" in front. In the full form 1 test,
  // without repeats, the same sentence starts at "DR HANS".
  EXPECT_EQ(*(asked + 4), "S1: BK DR HANS OK TNX FOR REPORT 579 FROM KOLN ES INFO -");
}

}  // namespace
}  // namespace kv
