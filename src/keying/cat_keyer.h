// Keys through a rig's own keyer (CAT): each character kv39 sends goes to
// the rig as it is sounded, the working speed is set at start and on every
// change, and a cut (Escape) stops the rig's keyer. The link is used from a
// thread of its own, so a slow or lost rig never holds the program; the
// first failure is told once and keying stops, the sidetone goes on. Nor
// does it hold the program's end: what the rig has not taken within
// kExitWaitMs is abandoned with the thread.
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
  static constexpr int kExitWaitMs = 3000;

  // `what` names the rig for notices (the KV_KEY value).
  CatKeyer(std::unique_ptr<CatLink> link, std::string what);
  ~CatKeyer() override;  // stops the rig's keyer, waiting kExitWaitMs at most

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
  // What the thread uses, shared with it: a thread abandoned at the end
  // keeps it alive.
  struct State {
    std::unique_ptr<CatLink> link;
    std::string what;
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Command> queue;
    bool busy = false;
    bool stopping = false;
    bool done = false;  // the thread has let go of the link
    bool failed = false;
    bool speed_told = false;  // worker thread only
    std::string notice;
  };
  void push(Command c, bool urgent = false);
  static void loop(const std::shared_ptr<State>& s);

  std::shared_ptr<State> s_;
  int speed_wpm_ = 0;  // as last sent
  std::thread thread_;
};

}  // namespace kv
