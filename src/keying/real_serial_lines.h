// A serial port's DTR and RTS lines as the key and PTT lines. The port is
// opened once, with HUPCL set so that the kernel lowers both lines when the
// process dies, however it dies; both lines are lowered at once after
// opening, since Linux raises them on open.
#pragma once

#include <memory>
#include <string>

#include "keying/key_choice.h"
#include "keying/keyer.h"

namespace kv {

class SerialKeyLines : public KeyLines {
 public:
  // Null, with `error` set for the user, when `path` cannot be opened or is
  // not a serial line.
  static std::unique_ptr<SerialKeyLines> open(const std::string& path, ModemLine key, ModemLine ptt,
                                              std::string& error);
  ~SerialKeyLines() override;  // both lines low, port closed

  void set(LineState state, int64_t planned_ns) override;
  // The open port, for a paddle wired to the same port's inputs.
  int fd() const { return fd_; }

 private:
  SerialKeyLines(int fd, int key_bit, int ptt_bit);
  int fd_;
  int key_bit_, ptt_bit_;
  int raised_ = 0;  // the lines up, as set here
};

// Lowers both lines of the open port; async-signal-safe.
void lower_key_lines_from_signal();

}  // namespace kv
