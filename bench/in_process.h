// The programs' own code run inside a benchmark on the real tone output: a
// tone output that forwards to the real one and keeps every request, and a
// keyboard whose keys a function gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace kv::bench {

class RecordingTone : public ToneOutput {
 public:
  explicit RecordingTone(ToneOutput& real) : real_(real) {}
  void sound(const ToneRequest& r) override {
    if (before) before(r);
    requests.push_back(r);
    real_.sound(r);
    if (after) after(r);
  }
  void drain() override { real_.drain(); }
  void release() override { real_.release(); }
  void reacquire() override { real_.reacquire(); }
  void use_profile(SoundProfile profile) override { real_.use_profile(profile); }

  std::vector<ToneRequest> requests;
  std::function<void(const ToneRequest&)> before, after;  // around each request

 private:
  ToneOutput& real_;
};

class FunctionKeyboard : public Keyboard {
 public:
  explicit FunctionKeyboard(std::function<std::string(int timeout_ms)> next)
      : next_(std::move(next)) {}
  std::string read_key(int timeout_ms) override { return next_(timeout_ms); }

 private:
  std::function<std::string(int)> next_;
};

}  // namespace kv::bench
