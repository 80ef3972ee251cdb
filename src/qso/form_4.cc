// Form 4: the Japanese honorific " SAN" and a farewell word in the partner's
// language.
#include "qso/conversation_forms.h"
#include "qso/form_script.h"

namespace kv {

namespace {

// A leading 7 also fits calls from elsewhere, such as 7X in Algeria, so play_form_4 pairs this
// test with japanese_contact.
bool japanese_call(const std::string& call) {
  return call_begins(call, "J") || call_begins(call, "7");
}
bool israeli_call(const std::string& call) {
  return call_begins(call, "4X6") || call_begins(call, "4Z5");
}
bool hawaiian_call(const std::string& call) {
  // The letter before H6 does not matter: KH6 and WH6 both pass.
  return callsign_part(call, 2, 2) == "H6";
}

void both_say(QsoCast& c, const char* word) {
  c.station1.greeting = word;
  c.station2.greeting = word;
}

}  // namespace

// Names and greetings in the cast change between sentences, and each sentence takes what the cast
// holds when its text is built. Moving a send across such a change alters its words.
void play_form_4(QsoRun& run) {
  FormScript f(run);
  QsoCast& c = f.c;
  QsoStation& one = f.one;
  QsoStation& two = f.two;

  call_and_answer(run);
  f.s1(two.call + " DE" + one.call + " -");
  f.s1(one.greeting + " TNX FER CALL" + c.qrs_thanks + " -");
  f.s1(" UR RST" + one.report + one.report + one.remark + " -");
  f.s1(" NAME IS" + one.name + one.name + " -");
  const QslRoute q1 = f.route(one, kRoutesBoxLast);
  ask_qsl_via(f, one, q1);
  f.s1(" HW CPY? #" + two.call + " DE" + one.call + " $");

  f.to_s2();
  f.s2(one.call + " DE" + two.call + " -");
  if (c.japanese_contact && japanese_call(one.call)) one.name += " SAN";
  // With two Japanese calls the line above has already added the title; the ending check prevents
  // " SAN SAN".
  if (c.japanese_contact && japanese_call(two.call) && !one.name.ends_with(" SAN"))
    one.name += " SAN";
  f.s2(two.greeting + one.name + " TNX FER" + one.report + c.qrs_note + " -");
  if (one.report != two.report) {
    f.s2(" UR RST IS" + two.report + two.report + two.remark + " -");
  } else {
    f.s2(" UR ALSO" + two.report + " -");
  }
  // Built before two.name can gain its title, so station 2 gives its own name plain while station
  // 1 later thanks it with " SAN".
  const std::string op_line =
      " OP" + two.name + two.name + " ES QTH" + two.qth + "," + two.qth + " -";
  if (one.name.ends_with(" SAN") && !two.name.ends_with(" SAN")) two.name += " SAN";
  f.s2(op_line);
  const QslRoute q2 = f.route(two, kRoutesBoxLast);
  confirm_and_ask_qsl(f, two, q2, one, q1);
  f.s2(" OK DR" + one.name + "? -");
  // The last match wins: an Israeli station 2 working a Japanese station 1 ends with " SAYONARA"
  // when japanese_contact is set.
  if (israeli_call(two.call)) both_say(c, " SHALOM");
  if (hawaiian_call(two.call)) both_say(c, " ALOHA");
  if (c.japanese_contact && japanese_call(one.call)) both_say(c, " SAYONARA");
  if (c.japanese_contact && japanese_call(two.call)) both_say(c, " SAYONARA");
  f.s2(" NW MANY TNX FER FB QSO" + one.name + ", 73" + c.yl_mark + " ES DX" + two.greeting + " #");
  f.s2(one.call + " DE" + two.call + " $");

  f.to_s1();
  f.s1(two.call + " DE" + one.call + " -");
  const std::string c2 = qsl_sure_via(f, two, q2);
  ask_details_again(run);
  f.s1(c.repeat_prefix + " OK" + two.name + " TNX" + two.report + "," + c2 + " -");
  if (israeli_call(one.call)) both_say(c, " SHALOM");
  if (hawaiian_call(one.call)) both_say(c, " ALOHA");
  f.s1(" TNX FER QSO 73" + c.yl_mark + " ES DX" + one.greeting + two.name + " @#");
  f.s1(two.call + " DE" + one.call + " $");

  f.to_s2();
  // Equal greetings, as both_say leaves them, are repeated as the last word; differing ones give
  // way to a plain 73.
  if (one.greeting == two.greeting) {
    f.s2(one.greeting + " EE");
  } else {
    f.s2(" 73" + c.yl_mark + " EE");
  }
}

}  // namespace kv
