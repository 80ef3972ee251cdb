#include "keying/keying_tone_output.h"

namespace kv {

KeyingToneOutput::KeyingToneOutput(ToneOutput& sound, Keyer& keyer,
                                   std::function<void(std::string_view)> notice)
    : sound_(sound), keyer_(keyer), notice_(std::move(notice)) {
  tell();
}

KeyingToneOutput::~KeyingToneOutput() {
  keyer_.release();
}

void KeyingToneOutput::sound(const ToneRequest& request) {
  if (const float lead = keyer_.lead_ticks_before(request); lead > 0)
    forward(ToneRequest{request.hz, lead, true});
  forward(request);
}

void KeyingToneOutput::forward(const ToneRequest& request) {
  // A cut reaches the key line before the sound: the line opens at once.
  keyer_.sounding(request);
  sound_.sound(request);
  keyer_.sounded(request);
  tell();
}

void KeyingToneOutput::drain() {
  sound_.drain();
  tell();
}

void KeyingToneOutput::release() {
  keyer_.release();
  sound_.release();
}

void KeyingToneOutput::tell() {
  std::string text = keyer_.take_notice();
  if (!text.empty() && notice_) notice_(text);
}

}  // namespace kv
