// Form 3: antenna height and a comment on the partner's weather.
#include <cstdlib>

#include "qso/conversation_forms.h"
#include "qso/form_script.h"

namespace kv {

namespace {

// Used for a home station on either side. Its figures are plain text, so a change to the home
// power or amplifier constants does not reach it.
const char* const kHomeAmplifierLine = " LINEAR AMP IS 30L1 4 TUBES 572B RUNNING ABOUT 1KW 1KW -";

// Below 10 is cold, 10 to 24 is fine, 25 and above is warm. The result has no leading space, so
// the caller supplies it. Text without digits would count as 0 and give the cold comment.
std::string weather_comment(const QsoStation& s) {
  const int t = std::atoi(temperature_digits(s).c_str());
  if (t < 10) return "VY COLD HI HI";
  if (t < 25) return "FB TEMP HI HI";
  return "VY WARM HI HI";
}

}  // namespace

void play_form_3(QsoRun& run) {
  FormScript f(run);
  QsoCast& c = f.c;
  QsoStation& one = f.one;
  QsoStation& two = f.two;
  const std::string p1 = power_of(one), p2 = power_of(two);
  // Both temperatures are needed: station 2 comments on the first and reports the second as its
  // own.
  const std::string t1 = temperature_digits(one), t2 = temperature_digits(two);

  call_and_answer(run);
  f.s1(two.call + " DE" + one.call + " -");
  f.s1(one.greeting + " TNX FER CALL" + c.qrs_thanks + " OM, UR RST" + one.report + one.report +
       one.remark + " -");
  f.s1(" HR OP" + one.name + one.name + ", ES QTH" + one.qth + "," + one.qth + " -");
  f.s1(" RIG" + one.rig + ", ANT" + one.antenna + ".");
  // The home check comes first, since a home station above 150 W would otherwise be given the
  // ordinary amplifier sentence.
  if (is_home(one)) {
    f.s1(kHomeAmplifierLine);
  } else if (one.power_w > 150) {
    f.s1(" LINEAR AMP" + one.amplifier + ", RUN ABT" + p1 + "W" + p1 + "W" + " -");
  } else {
    f.s1(" RUNNING ABT" + p1 + "W" + p1 + "W" + " -");
  }
  f.s1(" WX" + one.weather + ", " + t1 + "C " + t1 + "C -");
  f.s1(" HW? #" + two.call + " DE" + one.call + " $");

  f.to_s2();
  f.s2(one.call + " DE" + two.call + " FB -");
  f.s2(" OK DR" + one.name + two.greeting + " TKS FER" + one.report + " RPRT" + c.qrs_note +
       " AND INFO FROM" + one.qth + " -");
  // Equal reports also bring a compliment on station 1's rig and antenna, which the other branch
  // leaves out.
  if (one.report != two.report) {
    f.s2(" UR RST IS" + two.report + two.report + two.remark + " -");
  } else {
    f.s2(" UR RST ALSO" + two.report + " HI HI" + two.remark + ", UR RIG ES ANT DOING NICE JOB -");
  }
  f.s2(" NAME IS" + two.name + two.name + " ES QTH IS" + two.qth + "," + two.qth + " -");
  // Stored because it is spoken twice; two draws could give two heights. as_printed adds the
  // leading space, so 12 becomes " AT 12M 12M". The draw comes before those for the QSL routes,
  // and moving it would change the random sequence.
  const std::string height = as_printed(run.uniform(6, 55));
  f.s2(" MY RIG IS" + two.rig + ", ES ANT IS" + two.antenna + " AT" + height + "M" + height + "M.");
  if (is_home(two)) {
    f.s2(kHomeAmplifierLine);
  } else if (two.power_w > 150) {
    f.s2(" LIN AMP" + two.amplifier + ", RUN ABT" + p2 + "W" + p2 + "W" + " -");
  } else {
    f.s2(" RUN ABT" + p2 + "W" + p2 + "W" + " -");
  }
  // The comment judges station 1's temperature, while the weather and t2 are station 2's. With 23
  // and 8 degrees this gives "UR WX FB TEMP" and "8C 8C".
  f.s2(" UR WX " + weather_comment(one) + " DR" + one.name + ", HR WX" + two.weather + " ES " + t2 +
       "C " + t2 + "C - ");
  f.s2(" TNX" + one.name + " FOR QSO HPE CUAGN VY SOON.");
  f.s2(" 73" + c.yl_mark + " AND GOOD DX FROM" + two.qth + " @#");
  f.s2(one.call + " DE" + two.call + " TU $");

  f.to_s1();
  f.s1(two.call + " DE" + one.call + " -");
  // Sets the prefix that opens the next sentence, so nothing may be said between the two.
  ask_details_again(run);
  f.s1(c.repeat_prefix + " DR" + two.name + " OK TNX FOR MY REPORT" + two.report + " FROM" +
       two.qth + " -");
  // Station 1 chooses first, and the result decides how station 2 confirms in its next turn.
  const QslRoute q1 = f.route(one, kRoutesBoxSecond);
  ask_ur_qsl_via(f, one, q1);
  f.s1(" NW TNX FOR QSO" + two.name + " 73" + c.yl_mark + " ES DX #");
  f.s1(two.call + " DE" + one.call + " @TU EE");

  f.to_s2();
  f.reseed();
  f.row();
  f.s2(one.call + " DE" + two.call + " -");
  // The branches draw nothing; they speak the box numbers or manager already given in station 1's
  // request.
  switch (q1) {
    case QslRoute::bureau:
      f.s2(" OK" + one.name + ", MY QSL SURE VIA BUREAU.");
      break;
    case QslRoute::box:
      f.s2(" OK" + one.name + ", QSL SURE VIA BOX" + one.box + ", ZIP" + one.zip + ".");
      break;
    case QslRoute::manager:
      f.s2(" OK" + one.name + ", MY QSL SURE VIA" + c.manager1 + ".");
      break;
    case QslRoute::cba:
      f.s2(" OK" + one.name + ", MY QSL SURE VIA CBA.");
      break;
  }
  // Drawn after station 1's route is confirmed, so the second route draw belongs to station 2.
  const QslRoute q2 = f.route(two, kRoutesBoxSecond, false);
  switch (q2) {
    case QslRoute::bureau:
      f.s2(" PSE UR QSL CARD VIA BURO -");
      break;
    case QslRoute::box:
      // The box and ZIP spoken here are read back from station 2 in the last sentence of the
      // contact.
      f.s2(box_request(run, two));
      break;
    case QslRoute::manager:
      f.s2(" PSE UR QSL VIA" + c.manager2 + c.manager2 + " -");
      break;
    case QslRoute::cba:
      f.s2(" PSE UR QSL VIA CBA CBA -");
      break;
  }
  f.s2(" NW TNX FOR FINE QSO, BEST OF LUCK" + one.name + ", 73" + c.yl_mark + " DX ES CUL @#");
  f.row();
  f.s2(one.call + " DE" + two.call + " TU EE");

  f.row();
  // Ends without a space after "VIA", so the fixed texts below start with one, and manager2 is
  // joined directly because it brings its own.
  const std::string de = " DE" + one.call + " OK QSL SURE VIA";
  // Confirmation and farewell share one sentence in this form, so the farewell is appended to each
  // branch: " BOX 77, ZIP 9000, KOLN" is followed by " 73 TU EE".
  const std::string bye = " 73" + c.yl_mark + " TU EE";
  switch (q2) {
    case QslRoute::bureau:
      f.s1(de + " BUREAU" + bye);
      break;
    case QslRoute::box:
      f.s1(de + " BOX" + two.box + ", ZIP" + two.zip + "," + two.qth + bye);
      break;
    case QslRoute::manager:
      f.s1(de + c.manager2 + bye);
      break;
    case QslRoute::cba:
      f.s1(de + " CBA" + bye);
      break;
  }
}

}  // namespace kv
