#include "keying/cat_keyer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/cp437.h"

namespace kv {
namespace {

// Records what the rig is told: texts as they are, "[N]" for a speed,
// "<stop>" for stop_morse. Can hold the next call until opened, and fail.
class RecordingLink : public CatLink {
 public:
  bool send_morse(std::string_view text, std::string& error) override {
    return call(std::string(text), error);
  }
  bool stop_morse(std::string& error) override { return call("<stop>", error); }
  bool set_speed(int wpm, std::string& error) override {
    if (refuse_speed) {
      error = "rigctld rechaza \"L KEYSPD\" (RPRT -11)";
      return false;
    }
    return call("[" + std::to_string(wpm) + "]", error);
  }

  void hold() {
    std::lock_guard lock(mu);
    held = true;
  }
  void open_gate() {
    {
      std::lock_guard lock(mu);
      held = false;
    }
    cv.notify_all();
  }
  // Waits until a call is being held.
  void wait_holding() {
    std::unique_lock lock(mu);
    cv.wait(lock, [this] { return holding; });
  }
  std::string told() {
    std::lock_guard lock(mu);
    return log;
  }

  std::atomic<bool> fail_sends{false};
  std::atomic<bool> refuse_speed{false};

 private:
  bool call(const std::string& what, std::string& error) {
    std::unique_lock lock(mu);
    holding = true;
    cv.notify_all();
    cv.wait(lock, [this] { return !held; });
    holding = false;
    if (fail_sends && what[0] != '[' && what[0] != '<') {
      error = "rigctld no contesta";
      return false;
    }
    log += what;
    return true;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, holding = false;
  std::string log;
};

struct CatKeying : ::testing::Test {
  CatKeying() {
    auto l = std::make_unique<RecordingLink>();
    link = l.get();
    keyer = std::make_unique<CatKeyer>(std::move(l), "rigctld:localhost:4532");
  }
  void type(const std::string& keys, int wpm) {
    for (char c : keys) keyer->character(std::string(1, c), wpm);
  }
  RecordingLink* link;
  std::unique_ptr<CatKeyer> keyer;
};

TEST(RigText, ProsignsAsRigKeyersTakeThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"A", "A"},      {"0", "0"},      {"/", "/"},     {"?", "?"},   {".", "."}, {",", ","},
      {":", ":"},      {"'", "'"},      {" ", " "},     {"!", "+"},   {"$", "("}, {"%", "<"},
      {"u", "="},      {"=", "="},      {"-", "-"},     {" - ", "-"}, {"(", ")"}, {")", ")"},
      {"á"_cp437, ""}, {"é"_cp437, ""}, {"Ñ"_cp437, ""}};
  for (const auto& [key, want] : cases) EXPECT_EQ(rig_text(key), want) << key;
}

// The speed goes before the first character and on each change; every
// character goes as it is sounded, blanks included.
TEST_F(CatKeying, CharactersAndSpeedsInOrder) {
  keyer->speed(30);
  type("CQ", 30);
  keyer->character(" ", 30);
  keyer->speed(31);
  type("DE!", 31);
  type("K", 29);  // a restart read another speed from the file
  keyer->flush();
  EXPECT_EQ(link->told(), "[30]CQ [31]DE+[29]K");
}

// A cut (Escape) stops the rig's keyer before anything still queued, and
// what was queued never goes out.
TEST_F(CatKeying, CutStopsAndDropsTheQueue) {
  keyer->speed(20);
  keyer->flush();
  link->hold();
  type("C", 20);
  link->wait_holding();
  type("Q CQ", 20);
  keyer->sounding(ToneRequest{500, 0.0f, false});
  link->open_gate();
  keyer->flush();
  EXPECT_EQ(link->told(), "[20]C<stop>");
  type("K", 20);
  keyer->flush();
  EXPECT_EQ(link->told(), "[20]C<stop>K");
}

// A rig that stops answering is told once, and nothing more is sent to it.
TEST_F(CatKeying, FailureIsToldOnceAndKeyingStops) {
  link->fail_sends = true;
  type("CQ", 25);
  keyer->flush();
  const std::string notice = keyer->take_notice();
  EXPECT_NE(notice.find("KV_KEY=rigctld:localhost:4532"), std::string::npos) << notice;
  EXPECT_NE(notice.find("rigctld no contesta"), std::string::npos) << notice;
  link->fail_sends = false;
  type("K", 25);
  keyer->flush();
  EXPECT_EQ(keyer->take_notice(), "");
  EXPECT_EQ(link->told(), "[25]");
}

// A rig that will not take the speed still keys, and says so once.
TEST_F(CatKeying, RefusedSpeedKeysOn) {
  link->refuse_speed = true;
  type("EE", 18);
  keyer->speed(19);
  type("T", 19);
  keyer->flush();
  EXPECT_EQ(link->told(), "EET");
  EXPECT_NE(keyer->take_notice(), "");
  EXPECT_EQ(keyer->take_notice(), "");
}

// Leaving stops the rig's keyer.
TEST_F(CatKeying, ReleaseStops) {
  type("E", 20);
  keyer->flush();
  keyer->release();
  keyer->flush();
  EXPECT_EQ(link->told(), "[20]E<stop>");
}

// A rig that hangs on a command does not hold the program's end: the
// keyer lets its thread go after a bounded wait.
TEST_F(CatKeying, EndIsBoundedWhenTheRigHangs) {
  link->hold();
  type("E", 20);
  link->wait_holding();
  const auto start = std::chrono::steady_clock::now();
  keyer.reset();  // the link stays with the abandoned thread
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(CatKeyer::kExitWaitMs + 1000));
  EXPECT_GE(took, std::chrono::milliseconds(CatKeyer::kExitWaitMs - 100));
}

}  // namespace
}  // namespace kv
