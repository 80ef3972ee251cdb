// Form 2: greetings, QTH and name; station 1 compares the two QSL routes.
#include "qso/conversation_forms.h"
#include "qso/form_script.h"

namespace kv {

// Station 2 states its QSL route first here, so q2 is known before station 1 chooses q1 and can
// answer both in one step.
void play_form_2(QsoRun& run) {
  FormScript f(run);
  QsoCast& c = f.c;
  QsoStation& one = f.one;
  QsoStation& two = f.two;

  call_and_answer(run);
  f.s1(two.call + " DE" + one.call + " -");
  f.s1(one.greeting + " TNX FER CALL" + c.qrs_thanks + " -");
  f.s1(" UR RST" + one.report + one.report + one.remark + " -");
  f.s1(" HR" + one.qth + "," + one.qth + ", NAME IS" + one.name + one.name + " -");
  f.s1(" HW CPY? #" + two.call + " DE" + one.call + " $");

  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  f.s2(two.greeting + one.name + " TNX FER" + one.report + c.qrs_note + " FM" + one.qth + " -");
  if (one.report != two.report) {
    f.s2(" UR RST IS" + two.report + two.report + two.remark + " -");
  } else {
    f.s2(" UR RST" + two.report + " ALSO -");
  }
  f.s2(" HR OP" + two.name + two.name + " ES QTH" + two.qth + "," + two.qth + " -");
  // Must stay ahead of the choice of q1: the order of these calls decides which station gets which
  // draw.
  const QslRoute q2 = f.route(two, kRoutesBoxLast);
  ask_qsl_via(f, two, q2);
  f.s2(" OK DR" + one.name + "? #");
  f.s2(one.call + " DE" + two.call + " $");

  f.to_s1();
  f.s1(two.call + " DE" + one.call + " -");
  ask_details_again(run);
  f.s1(c.repeat_prefix + " RRR DR" + two.name + " TNX FOR MY" + two.report + " IN" + two.qth +
       " -");
  const QslRoute q1 = f.route(one, kRoutesBoxLast);
  // Needs both routes, because the wording depends on the pair. If both are boxes, station 1 first
  // confirms the partner's and then asks with newly drawn numbers.
  confirm_and_ask_qsl(f, one, q1, two, q2);
  f.s1(" NW QRU, TNX FER FB QSO DR" + two.name + ", 73" + c.yl_mark + " ES DX @#");
  f.s1(two.call + " DE" + one.call + " TU $");

  turn_gap(run);
  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  // Has to follow the call above, which may replace station 1's box: in the two-box test this
  // reads 30 and 31, not 20 and 21.
  const std::string c1 = q1 == QslRoute::box
                             ? " QSL SURE VIA BOX" + one.box + ", ZIP" + one.zip + "," + one.qth
                             : qsl_sure_via(f, one, q1);
  f.s2(" OK DR" + one.name + " SOLID," + c1 + " -");
  // Station 2's opening greeting serves again as its farewell.
  f.s2(" TNX FER QSO HPE CUAGN 73" + c.yl_mark + " ES DX GD LUCK GB" + two.greeting + " DR" +
       one.name + " @#");
  f.s2(one.call + " DE" + two.call + " TU EE");

  f.to_s1();
  f.row();
  f.s1(" GL EE");
}

}  // namespace kv
