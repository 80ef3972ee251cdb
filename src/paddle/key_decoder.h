// Reads keyed edges back as text, adapting to the sender's speed: dots,
// dashes and the gaps between elements, characters and words are told apart
// against a running estimate of the speed, so a hand-sent fist whose speed
// drifts still reads. Single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "paddle/key_input.h"

namespace kv {

class KeyDecoder {
 public:
  // Shown for a pattern of elements that is no character.
  static constexpr char kUnknownMark = '\xA8';  // CP437 inverted question mark
  // `wpm`: the speed to expect until the sending shows its own.
  explicit KeyDecoder(int wpm);
  // Takes one edge; returns the characters it completed, most often "".
  // Text is CP437: a character of the Morse table, " " after a word gap,
  // kUnknownMark for a pattern that is no character.
  std::string edge(const KeyEdge& e);
  // The characters completed by the silence up to now_ns (a character or
  // word gap that has passed with the key up).
  std::string idle(int64_t now_ns);
  // The running estimate of the sender's speed, words a minute.
  double wpm() const;
  // Forgets the sending so far (the estimate stays).
  void reset();

 private:
  struct State;
  State* state_ = nullptr;  // replaced by the implementation's own members
};

}  // namespace kv
