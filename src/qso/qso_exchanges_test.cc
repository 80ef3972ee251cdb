/*
 * Checks the shared exchanges by scripting the random draws and comparing the lines sent, the
 * speeds and the marks left in the cast. Each test starts from the sample cast in conversation
 * form 1 and changes just what it needs. In the expected lines the sender's "S1:" or "S2:" stands
 * directly before the text, so "S1:V" shows a line without the usual leading blank.
 */
#include "qso/qso_exchanges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qso/cast_steps.h"
#include "qso/qso_testing.h"

namespace kv {
namespace {

using ::testing::ElementsAreArray;
using testing::QsoFixture;
using testing::sample_cast;

using Lines = std::vector<std::string>;

struct ExchangeFixture : QsoFixture {
  // Kind 1 lets call_and_answer go on past the CQ; the pile-up test sets 5 instead.
  ExchangeFixture() {
    q.state.cast = sample_cast();
    q.state.qso_kind = 1;
    script_draws();
  }
  void speeds(int wpm1, int wpm2) {
    set_speed(q.state.cast.station1, wpm1);
    set_speed(q.state.cast.station2, wpm2);
  }
  // The speeds at which the "V" signals were sent.
  std::vector<int> v_speeds() const {
    std::vector<int> out;
    // A sent line records its dot length, not its WPM, so the speed is computed back and rounded
    // to undo the float division.
    for (const SentLine& l : lines)
      if (l.text == "V") out.push_back(static_cast<int>(std::lround(kSpeedConstant / l.dot_ticks)));
    return out;
  }
};

// A station more than 3 WPM faster is asked to slow down and sends "V"
// signals, one WPM slower each: speed difference - 1 + a draw of 0 to 4.
TEST(Qrs, SlowerStationAsksTheFasterOne) {
  struct Case {
    int wpm1, wpm2, extra;
    std::vector<int> v_wpm;
  } cases[] = {
      {20, 17, 0, {}},            // 3 WPM apart: no QRS
      {20, 16, 0, {20, 19, 18}},  // 4 apart: 3 to 7 signals
      {20, 16, 4, {20, 19, 18, 17, 16, 15, 14}},
      {16, 20, 0, {20, 19, 18}},  // station 2 the faster one
      {30, 20, 0, {30, 29, 28, 27, 26, 25, 24, 23, 22}},
  };
  for (const Case& k : cases) {
    ExchangeFixture f;
    // Keeps the lower limit out of the way, as the third case goes down to 14 WPM.
    f.s.settings.pileup_min_speed = 5;
    f.speeds(k.wpm1, k.wpm2);
    // Two values, because when station 1 is slowed both QRS functions draw from 0 to 4: the first
    // value sets the number of signals and the second goes unused.
    f.draws.set(0, 4, {k.extra, k.extra});
    call_and_answer(f.q);
    EXPECT_EQ(f.v_speeds(), k.v_wpm) << k.wpm1 << " " << k.wpm2;
    // The limit is strict: 20 against 17 leaves both marks empty, 20 against 16 sets qrs_note.
    const bool slowed1 = k.wpm1 > k.wpm2 + 3, slowed2 = k.wpm2 > k.wpm1 + 3;
    EXPECT_EQ(f.q.state.cast.qrs_note, slowed1 ? "/QRS" : "");
    EXPECT_EQ(f.q.state.cast.qrs_thanks, slowed2 ? " ES QRS" : "");
  }
}

TEST(Qrs, StationTwoAsksStationOneToSlowDown) {
  ExchangeFixture f;
  // The difference of 4 with a draw of 0 gives 4 - 1 + 0 = 3 signals. The request comes before
  // station 2 has given its call, so station 1 ends with a QRZ.
  f.speeds(20, 16);
  call_and_answer(f.q);
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: QRS PSE K",
                            "S1:V",
                            "S1:V",
                            "S1:V",
                            "S1: QRZ DE K1ABC K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                        }));
  // Station 1 keeps the speed of its last "V".
  EXPECT_EQ(f.q.state.cast.station1.dot_ticks, kSpeedConstant / 18);
}

TEST(Qrs, StationOneAsksStationTwoToSlowDown) {
  ExchangeFixture f;
  // Here the request follows station 2's answer, so station 2 gives both calls again after its
  // signals.
  f.speeds(16, 20);
  call_and_answer(f.q);
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: CQ CQ CQ DX DE K1ABC K1ABC #K",
                            "S2: K1ABC DE DL8XY DL8XY #K",
                            "S1: PSE QRS K",
                            "S2:V",
                            "S2:V",
                            "S2:V",
                            "S2: K1ABC DE DL8XY DL8XY K",
                        }));
}

// The "V" signals overwrite each other on one row, and the next line is
// written over them.
TEST(Qrs, VSignalsStayOnOneRow) {
  ExchangeFixture f;
  f.speeds(20, 16);
  std::vector<std::string> rows_at_v;
  // The hook runs before send_line touches the screen, so page_line is still the row the signal
  // will be written on.
  f.q.on_line = [&](const SentLine& l) {
    if (l.text == "V") rows_at_v.push_back(std::to_string(f.s.page_line));
  };
  call_and_answer(f.q);
  // The CQ takes row 1 and a blank row follows; the request takes row 3 and another blank row
  // follows, which puts the signals on row 5.
  EXPECT_EQ(rows_at_v, (std::vector<std::string>{"5", "5", "5"}));
  EXPECT_EQ(f.p.row(3), " QRS PSE K");
  EXPECT_EQ(f.p.row(5), " QRZ DE K1ABC K");
}

TEST(Qrs, SignalsNeverGoBelowTheLowestSpeed) {
  ExchangeFixture f;
  f.s.settings.pileup_min_speed = 28;
  f.s.settings.pileup_max_speed = 40;
  f.speeds(30, 20);
  call_and_answer(f.q);
  // The limit changes the speeds but not the count: 10 - 1 + 0 = 9 signals, of which the last
  // seven stay at 28.
  EXPECT_EQ(f.v_speeds(), (std::vector<int>{30, 29, 28, 28, 28, 28, 28, 28, 28}));
}

// Station 1's readability decides how often it asks for the call again.
TEST(CallAndAnswer, CallRepeatsFollowTheReadability) {
  // The draw counts only at readability 4; in the other rows it is a filler.
  struct Case {
    int readability, draw, repeats;
  } cases[] = {{5, 1, 0}, {4, 1, 1}, {4, 2, 2}, {3, 1, 3}};
  for (const Case& k : cases) {
    ExchangeFixture f;
    f.q.state.cast.station1.readability = k.readability;
    f.draws.set(1, 2, {k.draw});
    call_and_answer(f.q);
    // The CQ and the answer make two lines, and each repeat adds a query and its answer: two
    // repeats give six.
    EXPECT_EQ(f.lines.size(), 2u + 2u * k.repeats) << k.readability;
  }
}

TEST(CallAndAnswer, PileUpSendsOnlyTheCq) {
  ExchangeFixture f;
  f.q.state.qso_kind = 5;
  // Readability 3 would bring three repeats in a conversation, so a single line proves the early
  // return.
  f.q.state.cast.station1.readability = 3;
  call_and_answer(f.q);
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{"S1: CQ CQ CQ DX DE K1ABC K1ABC #K"}));
}

// The eight forms of the query for a call not copied, and the two answers.
TEST(AskCallAgain, QueriesAndAnswers) {
  // Indexed by the draw, so the order must follow the cases of ask_call_again. "FB" is station 1's
  // remark, which only some forms include.
  const char* const queries[] = {
      "S1: QRZ? FB PSE AGN DE K1ABC K",
      "S1: DL?? FB PSE AGN K",
      "S1: DL8?? QRZ? DE K1ABC #K",
      "S1: ?? AGN DE K1ABC K",
      "S1: L8?? FB #K",
      "S1: QRZ? PSE AGN DE K1ABC K",
      "S1: 8X?? K",
      "S1: DL?? K",
  };
  for (int v = 0; v <= 7; ++v) {
    ExchangeFixture f;
    f.draws.set(0, 7, {v});
    // Even forms get the answer without station 1's call, odd ones the answer with it, so both are
    // covered.
    f.draws.set(0, 1, {v % 2});
    ask_call_again(f.q);
    EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                              queries[v],
                              v % 2 == 0 ? "S2: DE DL8XY DL8XY K" : "S2: K1ABC DE DL8XY DL8XY K",
                          }));
  }
}

TEST(AskDetailsAgain, NoneAtReadabilityFive) {
  ExchangeFixture f;
  // The sample cast has readability 5, so nothing is sent and the prefix stays empty.
  ask_details_again(f.q);
  EXPECT_TRUE(f.lines.empty());
  EXPECT_EQ(f.q.state.cast.repeat_prefix, "");
}

TEST(AskDetailsAgain, NameReportAndQthWithBkAfterTheFirst) {
  ExchangeFixture f;
  f.q.state.cast.station1.readability = 4;
  // Two repeats are drawn, then detail 1 (the report) and detail 2 (the QTH).
  f.draws.set(1, 2, {2});
  f.draws.set(0, 2, {1, 2});
  ask_details_again(f.q);
  EXPECT_THAT(f.said(), ElementsAreArray(Lines{
                            "S1: PSE AGN RST RST? BK",
                            "S2: BK UR RST 579 579? BK",
                            "S1: BK PSE AGN UR QTH? BK",
                            "S2: BK QTH KOLN, KOLN? BK",
                        }));
  EXPECT_EQ(f.q.state.cast.repeat_prefix, " BK");
  // Colour and tone are already station 1's, though station 2 sent the last line.
  EXPECT_EQ(f.s.status_colour, 2);  // station 1 speaks next
  EXPECT_EQ(f.s.settings.tone_hz, 700);
}

TEST(BoxRequest, DrawsANewBoxEachTimeExceptForTheHomeStation) {
  ExchangeFixture f;
  // Each call takes one box and one zip, so the second call must show 1000 and 5.
  f.draws.set(1, 1000, {1, 1000});
  f.draws.set(1, 10000, {10000, 5});
  QsoStation& s = f.q.state.cast.station1;
  EXPECT_EQ(box_request(f.q, s), " PSE QSL VIA BOX 1 1, ZIP 10000 10000, BANGOR ME -");
  EXPECT_EQ(box_request(f.q, s), " PSE QSL VIA BOX 1000 1000, ZIP 5 5, BANGOR ME -");
  EXPECT_EQ(s.box, " 1000");
  QsoStation home;
  home.call = " EA8/Q0XYZ";
  home.qth = " VERDA";
  home.box = " 8314";
  home.zip = " 47000";
  // Both scripted lists are used up by now; the home station's own numbers come back unchanged.
  EXPECT_EQ(box_request(f.q, home), " PSE QSL VIA BOX 8314 8314, ZIP 47000 47000, VERDA -");
  EXPECT_TRUE(f.lines.empty());  // nothing is sent
}

}  // namespace
}  // namespace kv
