/*
 * Starts the scripted contact for a kind; a kind outside 1 to 3 plays form 4.
 */
#include "qso/conversation_forms.h"

namespace kv {

void play_conversation(QsoRun& q, int kind) {
  switch (kind) {
    case 1:
      play_form_1(q);
      break;
    case 2:
      play_form_2(q);
      break;
    case 3:
      play_form_3(q);
      break;
    default:
      play_form_4(q);
      break;
  }
}

}  // namespace kv
