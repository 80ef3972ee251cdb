// Form 2: greetings, QTH and name; station 1 compares the two QSL routes.
// QSL routes: 1 bureau, 2 "CBA", 3 manager, 4 box; the home station asks for its box.
#include "qso/conversation_forms.h"
#include "qso/form_script.h"

namespace kv {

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
  const int q2 = f.route(two, 4);
  if (q2 == 1) f.s2(" PSE QSL VIA BURO BURO -");
  if (q2 == 2) f.s2(" PSE QSL VIA CBA CBA -");
  if (q2 == 3) f.s2(" PSE QSL VIA" + c.manager2 + c.manager2 + " -");
  if (q2 == 4) f.s2(box_request(run, two));
  f.s2(" OK DR" + one.name + "? #");
  f.s2(one.call + " DE" + two.call + " $");

  f.to_s1();
  f.s1(two.call + " DE" + one.call + " -");
  ask_details_again(run);
  f.s1(c.repeat_prefix + " RRR DR" + two.name + " TNX FOR MY" + two.report + " IN" + two.qth +
       " -");
  const int q1 = f.route(one, 4);
  std::string c2;
  if (q2 == 1) c2 = " QSL SURE VIA BURO,";
  if (q2 == 2) c2 = " QSL SURE VIA CBA,";
  if (q2 == 3) c2 = " QSL SURE VIA" + c.manager2 + ",";
  if (q2 == 4) c2 = " QSL SURE VIA BOX" + two.box + "," + two.zip + "," + two.qth + ",";
  std::string box1;
  if (q1 == 4) box1 = box_request(run, one);
  if (q1 != q2) {
    if (q1 == 1) f.s1(c2 + " PSE UR QSL VIA BURO -");
    if (q1 == 2) f.s1(c2 + " PSE UR QSL VIA CBA CBA -");
    if (q1 == 3) f.s1(c2 + " PSE UR QSL VIA" + c.manager1 + c.manager1 + " -");
    if (q1 == 4) f.s1(c2 + box1);
  } else {
    if (q1 == 1) f.s1(" QSL SURE, PSE UR QSL ALSO VIA BURO - ");
    if (q1 == 2) f.s1(" QSL SURE, PSE UR QSL ALSO VIA CBA - ");
    if (q1 == 3)
      f.s1(" QSL SURE VIA UR MGR" + c.manager2 + ", PSE UR QSL VIA" + c.manager1 + c.manager1 +
           " -");
    if (q1 == 4) {
      f.s1(" QSL SURE VIA BOX" + two.box + "," + two.zip + "," + two.qth + " -");
      f.s1(box_request(run, one));
    }
  }
  f.s1(" NW QRU, TNX FER FB QSO DR" + two.name + ", 73" + c.yl_mark + " ES DX @#");
  f.s1(two.call + " DE" + one.call + " TU $");

  turn_gap(run);
  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  std::string c1;
  if (q1 == 1) c1 = " QSL SURE VIA BURO";
  if (q1 == 2) c1 = " QSL SURE VIA CBA";
  if (q1 == 3) c1 = " QSL SURE VIA" + c.manager1;
  if (q1 == 4) c1 = " QSL SURE VIA BOX" + one.box + ", ZIP" + one.zip + "," + one.qth;
  f.s2(" OK DR" + one.name + " SOLID," + c1 + " -");
  f.s2(" TNX FER QSO HPE CUAGN 73" + c.yl_mark + " ES DX GD LUCK GB" + two.greeting + " DR" +
       one.name + " @#");
  f.s2(one.call + " DE" + two.call + " TU EE");

  f.to_s1();
  f.row();
  f.s1(" GL EE");
}

}  // namespace kv
