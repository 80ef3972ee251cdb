// The operator's key on the real ports: a serial port's modem-status inputs
// or a Linux input device read on a thread of their own, the keyer on
// another that sleeps to absolute CLOCK_MONOTONIC deadlines, and from there,
// without the program, the sidetone and the key line. The program reads the
// keyed edges as a KeyedInput.
//
// The key is live from the first next_edge() after opening or after
// release(), and dead from release() on: what the paddle does while the
// program is elsewhere keys nothing (an input device is grabbed only while
// live).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "keying/merged_key_lines.h"
#include "keying/real_keying.h"
#include "paddle/key_input.h"
#include "paddle/paddle_choice.h"
#include "paddle/paddle_lines.h"
#include "platform/ports.h"

namespace kv {

class Terminal;

struct PaddleSetup {
  PaddleChoice choice;
  int wpm = 20;
  // The sidetone, asked for when the key first goes live (an output keeps
  // its stream running once it has given one); null or nullptr: none.
  std::function<LiveTone*()> tone;
  int hz = 500;
  // The key line and PTT; nullptr: none.
  MergedKeyLines* lines = nullptr;
  PaddleLines::Timing timing;
  bool tail_from_speed = true;  // the PTT tail is a word gap at the working speed
  // The terminal, for `terminal` (its keys); nullptr: none.
  Terminal* terminal = nullptr;
  // The open port of the key line, when it is the paddle's port too (-1: not).
  int shared_fd = -1;
  std::string shared_path;
  // Called on the keyer's thread after each edge it keyed, e.g. to wake the
  // program's keyboard wait.
  std::function<void()> wake;
  // Tells the user, from the program's thread, that the key stopped.
  std::function<void(std::string_view)> notice;
};

class RealKeyedInput : public KeyedInput {
 public:
  // Null, with `error` set for the user (Spanish), when the key cannot be
  // opened.
  static std::unique_ptr<RealKeyedInput> open(PaddleSetup setup, std::string& error);
  ~RealKeyedInput() override;  // everything off, threads ended

  std::optional<KeyEdge> next_edge(int timeout_ms) override;
  int64_t now_ns() override;
  void set_wpm(int wpm) override;
  void release() override;

  struct Core;

 private:
  explicit RealKeyedInput(std::unique_ptr<Core> core);
  std::unique_ptr<Core> core_;
};

// CLOCK_MONOTONIC now, in ns.
int64_t monotonic_ns();

// The operator's key as KV_PADDLE asks (`kv_paddle`), for run_keyed: its
// keyer sounds the sidetone on the output's live tone and keys the serial
// key line that `keying` opened directly; a rig's keyer gets nothing from it
// (one notice says so). Null, with one notice, when the value cannot be
// used: the keyboard goes on alone.
std::shared_ptr<KeyedInput> open_keyed_input(Platform& platform, std::string_view kv_paddle,
                                             std::string_view kv_key, const OpenedKeying& keying,
                                             int wpm);
// The same for a program that keys nothing else (kv37's echo practice):
// the sidetone only.
std::unique_ptr<KeyedInput> open_paddle(Platform& platform, std::string_view kv_paddle, int wpm);

}  // namespace kv
