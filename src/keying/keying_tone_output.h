// kv39's tone output when it keys a transceiver: every request goes to the
// sound output, the operator's sidetone, and to the keyer, which keys from
// the same requests (a serial key line) or only listens for cuts (a rig's
// own keyer, which is told the characters instead).
#pragma once

#include <functional>
#include <string_view>

#include "keying/keyer.h"
#include "platform/ports.h"

namespace kv {

class KeyingToneOutput : public ToneOutput {
 public:
  // `notice` tells the user, from the program's thread, what went wrong
  // with the keyer.
  KeyingToneOutput(ToneOutput& sound, Keyer& keyer,
                   std::function<void(std::string_view)> notice = {});
  // Escape and every other end open the key line: the keyer is released.
  ~KeyingToneOutput() override;

  // A first element after PTT has dropped is preceded by the PTT lead, as
  // silence on both the sidetone and the key line.
  void sound(const ToneRequest& request) override;
  void drain() override;
  void release() override;
  void reacquire() override { sound_.reacquire(); }

  // True from the moment the process is found to have been stopped (Ctrl+Z)
  // in the middle of a sending until the program cuts the sound: till then
  // every request is dropped, neither sounded nor keyed.
  bool cut_wanted();
  // How many such stops have been found so far.
  unsigned stops_noticed();
  // Requests go through again (the program has reacted, cut or not).
  void end_cut() { muted_ = false; }

 private:
  void forward(const ToneRequest& request);
  void tell();

  ToneOutput& sound_;
  Keyer& keyer_;
  std::function<void(std::string_view)> notice_;
  unsigned stops_seen_;
  unsigned noticed_ = 0;
  bool muted_ = false;
};

}  // namespace kv
