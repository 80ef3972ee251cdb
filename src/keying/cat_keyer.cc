#include "keying/cat_keyer.h"

#include <chrono>
#include <utility>

namespace kv {

std::string rig_text(std::string_view key) {
  if (key == "!") return "+";
  if (key == "$") return "(";
  if (key == "%") return "<";
  if (key == "u" || key == "=") return "=";
  if (key == " - ") return "-";
  if (key == "(" || key == ")") return ")";
  if (key.size() != 1 || static_cast<unsigned char>(key[0]) >= 0x80) return "";
  return std::string(key);
}

CatKeyer::CatKeyer(std::unique_ptr<CatLink> link, std::string what)
    : s_(std::make_shared<State>()) {
  s_->link = std::move(link);
  s_->what = std::move(what);
  thread_ = std::thread([s = s_] { loop(s); });
}

CatKeyer::~CatKeyer() {
  release();
  std::unique_lock lock(s_->mu);
  s_->stopping = true;
  s_->cv.notify_all();
  // A rig that does not answer must not hold the program's end.
  if (s_->cv.wait_for(lock, std::chrono::milliseconds(kExitWaitMs), [this] { return s_->done; })) {
    lock.unlock();
    thread_.join();
  } else {
    lock.unlock();
    thread_.detach();
  }
}

void CatKeyer::push(Command c, bool urgent) {
  State& s = *s_;
  {
    std::lock_guard lock(s.mu);
    if (s.failed) return;
    if (urgent) {
      s.queue.clear();  // nothing more of what was typed goes out
      s.queue.push_front(std::move(c));
    } else if (c.kind == Command::Kind::kText && !s.queue.empty() &&
               s.queue.back().kind == Command::Kind::kText) {
      s.queue.back().text += c.text;  // one send for what piled up
    } else {
      s.queue.push_back(std::move(c));
    }
  }
  s.cv.notify_all();
}

void CatKeyer::sounding(const ToneRequest& request) {
  if (request.ticks == 0.0f) push(Command{Command::Kind::kStop, "", 0}, true);
}

void CatKeyer::release() {
  push(Command{Command::Kind::kStop, "", 0}, true);
}

void CatKeyer::character(std::string_view key, int wpm) {
  if (wpm > 0 && wpm != speed_wpm_) speed(wpm);
  std::string text = rig_text(key);
  if (!text.empty()) push(Command{Command::Kind::kText, std::move(text), 0});
}

void CatKeyer::speed(int wpm) {
  speed_wpm_ = wpm;
  push(Command{Command::Kind::kSpeed, "", wpm});
}

std::string CatKeyer::take_notice() {
  std::lock_guard lock(s_->mu);
  return std::exchange(s_->notice, std::string());
}

void CatKeyer::flush() {
  std::unique_lock lock(s_->mu);
  s_->cv.wait(lock, [this] { return (s_->queue.empty() && !s_->busy) || s_->failed; });
}

void CatKeyer::loop(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mu);
  for (;;) {
    s.cv.wait(lock, [&s] { return s.stopping || !s.queue.empty(); });
    if (s.queue.empty()) break;  // stopping, with everything sent
    Command c = std::move(s.queue.front());
    s.queue.pop_front();
    s.busy = true;
    lock.unlock();
    std::string error;
    bool ok = true;
    switch (c.kind) {
      case Command::Kind::kText:
        ok = s.link->send_morse(c.text, error);
        break;
      case Command::Kind::kSpeed:
        // A rig that will not take the speed still keys at its own; a link
        // that does not answer is lost.
        if (!s.link->set_speed(c.wpm, error)) {
          if (error.find("RPRT") == std::string::npos) {
            ok = false;
          } else if (!s.speed_told) {
            s.speed_told = true;
            std::lock_guard told(s.mu);
            s.notice =
                "KV_KEY=" + s.what + ": " + error + ". El equipo manipula a su propia velocidad.";
          }
        }
        break;
      case Command::Kind::kStop:
        s.link->stop_morse(error);  // a rig without the command keeps only what it had
        break;
    }
    lock.lock();
    s.busy = false;
    if (!ok && !s.failed) {
      s.failed = true;
      s.queue.clear();
      s.notice = "KV_KEY=" + s.what + ": " + error +
                 ". El equipo ya no se manipula; sigue solo el tono de escucha.";
    }
    s.cv.notify_all();
  }
  // The link is closed here, where a rig that hangs on it holds nobody.
  lock.unlock();
  s.link.reset();
  lock.lock();
  s.done = true;
  s.cv.notify_all();
}

}  // namespace kv
