// Keys through a rig's own keyer (CAT): each character kv39 sends goes to
// the rig as it is sounded, the working speed is set at start and on every
// change, and a cut (Escape) stops the rig's keyer. The link is used from a
// thread of its own, so a slow or lost rig never holds the program; the
// first failure is told once and keying stops, the sidetone goes on.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "keying/keyer.h"

namespace kv {

// The text a rig's keyer is sent for a key of kv39's table: prosigns as
// rig keyers take them (AR "+", BT "=", KN "(", SK "<", the parenthesis
// ")"); "" for what no rig keyer knows (á, é, Ñ).
std::string rig_text(std::string_view key);

class CatKeyer : public Keyer {
 public:
  // `what` names the rig for notices (the KV_KEY value).
  CatKeyer(std::unique_ptr<CatLink> link, std::string what);
  ~CatKeyer() override;  // stops the rig's keyer

  void sounding(const ToneRequest& request) override;
  void release() override;
  void character(std::string_view key, int wpm) override;
  void speed(int wpm) override;
  std::string take_notice() override;

  // Waits until everything queued has gone to the rig (tests).
  void flush();

 private:
  struct Command {
    enum class Kind { kText, kSpeed, kStop } kind;
    std::string text;
    int wpm = 0;
  };
  void push(Command c, bool urgent = false);
  void loop();

  std::unique_ptr<CatLink> link_;
  std::string what_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Command> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  bool speed_told_ = false;  // worker thread only
  int speed_wpm_ = 0;        // as last sent
  std::string notice_;
  std::thread thread_;
};

}  // namespace kv
