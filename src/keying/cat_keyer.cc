#include "keying/cat_keyer.h"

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
    : link_(std::move(link)), what_(std::move(what)) {
  thread_ = std::thread([this] { loop(); });
}

CatKeyer::~CatKeyer() {
  release();
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void CatKeyer::push(Command c, bool urgent) {
  {
    std::lock_guard lock(mu_);
    if (failed_) return;
    if (urgent) {
      queue_.clear();  // nothing more of what was typed goes out
      queue_.push_front(std::move(c));
    } else if (c.kind == Command::Kind::kText && !queue_.empty() &&
               queue_.back().kind == Command::Kind::kText) {
      queue_.back().text += c.text;  // one send for what piled up
    } else {
      queue_.push_back(std::move(c));
    }
  }
  cv_.notify_all();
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
  std::lock_guard lock(mu_);
  return std::exchange(notice_, std::string());
}

void CatKeyer::flush() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return (queue_.empty() && !busy_) || failed_; });
}

void CatKeyer::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with everything sent
    Command c = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    bool ok = true;
    switch (c.kind) {
      case Command::Kind::kText:
        ok = link_->send_morse(c.text, error);
        break;
      case Command::Kind::kSpeed:
        // A rig that will not take the speed still keys at its own; a link
        // that does not answer is lost.
        if (!link_->set_speed(c.wpm, error)) {
          if (error.find("RPRT") == std::string::npos) {
            ok = false;
          } else if (!speed_told_) {
            speed_told_ = true;
            std::lock_guard told(mu_);
            notice_ =
                "KV_KEY=" + what_ + ": " + error + ". El equipo manipula a su propia velocidad.";
          }
        }
        break;
      case Command::Kind::kStop:
        link_->stop_morse(error);  // a rig without the command keeps only what it had
        break;
    }
    lock.lock();
    busy_ = false;
    if (!ok && !failed_) {
      failed_ = true;
      queue_.clear();
      notice_ = "KV_KEY=" + what_ + ": " + error +
                ". El equipo ya no se manipula; sigue solo el tono de escucha.";
    }
    cv_.notify_all();
  }
}

}  // namespace kv
