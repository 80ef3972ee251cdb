#include <hamlib/rig.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "keying/real_cat.h"

namespace kv {

namespace {

// One short reason for a Hamlib error code: rigerror() would add Hamlib's
// whole debug trace.
std::string reason(int rc) {
  std::string text = rigerror2(rc) != nullptr ? rigerror2(rc) : "";
  const size_t end = text.find_first_of("\r\n");  // it ends in a line end
  if (end != std::string::npos) text.erase(end);
  return text.empty() ? "error " + std::to_string(rc) : text;
}

class HamlibLink : public CatLink {
 public:
  explicit HamlibLink(RIG* rig) : rig_(rig) {}
  ~HamlibLink() override {
    rig_close(rig_);
    rig_cleanup(rig_);
  }

  bool send_morse(std::string_view text, std::string& error) override {
    return check(rig_send_morse(rig_, RIG_VFO_CURR, std::string(text).c_str()), error);
  }
  bool stop_morse(std::string& error) override {
    return check(rig_stop_morse(rig_, RIG_VFO_CURR), error);
  }
  bool set_speed(int wpm, std::string& error) override {
    value_t v{};
    v.i = wpm;
    return check(rig_set_level(rig_, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, v), error);
  }

 private:
  static bool check(int rc, std::string& error) {
    if (rc == RIG_OK) return true;
    error = "Hamlib: " + reason(rc);
    return false;
  }
  RIG* rig_;
};

// rig_open() on a thread of its own, which is abandoned (with the rig) when
// it takes too long: some backends try a rig that does not answer for tens
// of seconds.
struct Opening {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false, abandoned = false;
  int rc = RIG_OK;
};

}  // namespace

std::unique_ptr<CatLink> open_hamlib(int model, const std::string& path, int baud,
                                     std::string& error, const std::function<void()>& slow) {
  // Hamlib reports on stderr, which is the terminal here.
  rig_set_debug(RIG_DEBUG_NONE);
  RIG* rig = rig_init(static_cast<rig_model_t>(model));
  if (rig == nullptr) {
    error = "Hamlib no conoce el modelo " + std::to_string(model);
    return nullptr;
  }
  int rc = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), path.c_str());
  if (rc == RIG_OK && baud > 0)
    rc = rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(baud).c_str());
  if (rc != RIG_OK) {
    error = "Hamlib no abre el equipo en " + path + ": " + reason(rc);
    rig_cleanup(rig);
    return nullptr;
  }
  auto opening = std::make_shared<Opening>();
  std::thread([opening, rig] {
    const int opened = rig_open(rig);
    std::lock_guard lock(opening->mu);
    opening->done = true;
    opening->rc = opened;
    if (opening->abandoned) {
      if (opened == RIG_OK) rig_close(rig);
      rig_cleanup(rig);
    }
    opening->cv.notify_all();
  }).detach();
  std::unique_lock lock(opening->mu);
  const auto start = std::chrono::steady_clock::now();
  const auto done = [&] { return opening->done; };
  if (!opening->cv.wait_until(lock, start + std::chrono::milliseconds(kHamlibSlowMs), done) &&
      slow) {
    lock.unlock();
    slow();
    lock.lock();
  }
  if (!opening->cv.wait_until(lock, start + std::chrono::milliseconds(kHamlibOpenMs), done)) {
    opening->abandoned = true;
    error = "el equipo no contesta en " + path + " (Hamlib, " +
            std::to_string(kHamlibOpenMs / 1000) + " s)";
    return nullptr;
  }
  if (opening->rc != RIG_OK) {
    error = "Hamlib no abre el equipo en " + path + ": " + reason(opening->rc);
    rig_cleanup(rig);
    return nullptr;
  }
  return std::make_unique<HamlibLink>(rig);
}

}  // namespace kv
