// Form 1: equipment, power and weather from both sides.
#include "qso/conversation_forms.h"
#include "qso/form_script.h"

namespace kv {

// The cast's texts bring their own leading space, so fields are joined directly and literals
// supply a space just where a value has none. Stations are held by reference because the box
// numbers spoken in a request are read again from them in the confirmation.
void play_form_1(QsoRun& run) {
  FormScript f(run);
  QsoCast& c = f.c;
  QsoStation& one = f.one;
  QsoStation& two = f.two;
  const std::string p1 = power_of(one), p2 = power_of(two);
  // Digits without the cast's leading spaces, so the sentence below adds one before each use: "23C
  // 23C".
  const std::string t1 = temperature_digits(one);

  call_and_answer(run);
  f.s1(two.call + " DE" + one.call + " -");
  f.s1(" TNX FER CALL" + c.qrs_thanks + " OM -");
  f.s1(" UR RST IS" + one.report + one.report + one.remark + " -");
  f.s1(" THE NAME HR IS" + one.name + one.name + ", ES MY QTH IS" + one.qth + "," + one.qth + " -");
  f.s1(" MY RIG IS" + one.rig + ", ANTENNA IS" + one.antenna + ".");
  // Drawn powers are at most 140 W or at least 300 W, so 150 separates the two groups cleanly.
  if (one.power_w > 150) {
    f.s1(" LINEAR AMP" + one.amplifier + ", RUN ABT" + p1 + "W" + p1 + "W" + " -");
  } else {
    f.s1(" RUNNING ABT" + p1 + "W" + p1 + "W" + " -");
  }
  f.s1(" THE WX HR IS" + one.weather + ", ES THE TEMP IS " + t1 + "C " + t1 + "C -");
  f.s1(" TNX FER NICE QSO DR OM -");
  f.s1(" HW? #" + two.call + " DE" + one.call + " $");

  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  f.s2(" OK DR" + one.name + " TNX FOR" + one.report + " RPRT" + c.qrs_note + " ES INFO FM" +
       one.qth + " -");
  // A differing report is spoken twice, an equal one once with "ALSO": two reports of 589 give "
  // UR RST ALSO 589 HI HI".
  if (one.report != two.report) {
    f.s2(" UR RST IS" + two.report + two.report + two.remark + " -");
  } else {
    f.s2(" UR RST ALSO" + two.report + " HI HI" + two.remark + " -");
  }
  f.s2(" NAME IS" + two.name + two.name + " ES QTH IS" + two.qth + "," + two.qth + " -");
  f.s2(" HR RIG IS" + two.rig + " ES ANT IS" + two.antenna + ".");
  if (two.power_w > 150) {
    f.s2(" LIN AMP" + two.amplifier + ", RUN ABT" + p2 + "W" + p2 + "W" + " -");
  } else {
    f.s2(" RUNNING ABT" + p2 + "W" + p2 + "W" + " -");
  }
  f.s2(" TNX" + one.name + " FOR QSO HPE CUAGN, 73" + c.yl_mark + " ES GD DX FM" + two.qth + " @#");
  f.s2(one.call + " DE" + two.call + " TU $");

  f.to_s1();
  f.s1(two.call + " DE" + one.call + " -");
  // Must come directly before the next sentence, which starts with the prefix this call leaves
  // behind: " BK" after a repeat, nothing otherwise.
  ask_details_again(run);
  f.s1(c.repeat_prefix + " DR" + two.name + " OK TNX FOR REPORT" + two.report + " FROM" + two.qth +
       " ES INFO -");
  // Kept in a variable since station 2's answer must confirm this very route; choosing again would
  // draw again.
  const QslRoute q1 = f.route(one, kRoutesBoxSecond);
  ask_ur_qsl_via(f, one, q1);
  f.s1(" NW TNX FOR QSO" + two.name + " 73" + c.yl_mark + " ES DX @#");
  f.s1(two.call + " DE" + one.call + " $");

  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  // The switch below draws nothing, so the next draws to follow this are those for station 2's
  // route.
  f.reseed();
  switch (q1) {
    case QslRoute::bureau:
      f.s2(" RRR" + one.name + ", MY QSL SURE VIA BUREAU.");
      break;
    case QslRoute::box:
      // Reads the box and ZIP that station 1 has just asked with, so this turn cannot be moved
      // ahead of the request.
      f.s2(" RRR" + one.name + ", MY QSL SURE VIA BOX" + one.box + ", ZIP" + one.zip + ".");
      break;
    case QslRoute::manager:
      // manager1 is station 1's manager and manager2 station 2's; a confirmation names the manager
      // of the station that asked.
      f.s2(" OK" + one.name + ", MY QSL SURE VIA" + c.manager1 + ".");
      break;
    case QslRoute::cba:
      f.s2(" RRR" + one.name + ", MY QSL SURE VIA CBA.");
      break;
  }
  const QslRoute q2 = f.route(two, kRoutesBoxSecond, false);
  switch (q2) {
    case QslRoute::bureau:
      f.s2(" PSE UR QSL VIA BURO -");
      break;
    case QslRoute::box:
      f.s2(box_request(run, two));
      break;
    case QslRoute::manager:
      f.s2(" PSE UR QSL VIA" + c.manager2 + c.manager2 + " -");
      break;
    case QslRoute::cba:
      f.s2(" PSE UR QSL VIA CBA CBA -");
      break;
  }
  f.s2(" TNX FOR QSO" + one.name + ", MY BEST WISHES TO YOU ES FAMILY, 73" + c.yl_mark + " DX @#");
  f.s2(one.call + " DE" + two.call + " TU EE");

  f.row();
  // Shared start of the four confirmations of station 2's route.
  const std::string de = " DE" + one.call;
  switch (q2) {
    case QslRoute::bureau:
      f.s1(de + ", OK QSL SURE VIA BUREAU -");
      break;
    case QslRoute::box:
      // Here the QTH is added to box and ZIP, unlike in station 2's shorter confirmation above.
      f.s1(de + ", OK QSL SURE VIA BOX" + two.box + ", ZIP" + two.zip + "," + two.qth + " -");
      break;
    case QslRoute::manager:
      f.s1(de + ", OK QSL SURE VIA" + c.manager2 + " -");
      break;
    case QslRoute::cba:
      f.s1(de + ", OK QSL SURE VIA CBA -");
      break;
  }
  // With the mark set this reads " 73 88 TU DE"; when it is empty the words close up without a
  // double space.
  f.s1(" 73" + c.yl_mark + " TU DE" + one.call + " EE");
  f.row();
  f.s2(" EE");
}

}  // namespace kv
