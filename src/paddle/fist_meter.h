// The fist, measured: from the keyed edges and the characters the decoder
// read from them, the speed sent, the length of dots and dashes, the gaps
// between elements, characters and words, and how much each spreads; overall
// and for the characters sent worst. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paddle/key_input.h"

namespace kv {

// A length measured many times: its mean and its coefficient of variation.
struct Spread {
  int count = 0;
  double mean = 0;  // in the unit the figure names
  double cv = 0;    // standard deviation over mean; 0 below two samples
};

struct FistFigures {
  int characters = 0;  // characters read, unknown ones included
  double wpm = 0;      // speed sent: elements and gaps inside words, on the suite's scale
  Spread dot_ms, dash_ms;
  double dash_dot = 0;                                    // mean dash over mean dot
  Spread element_gap_dots, char_gap_dots, word_gap_dots;  // in mean dots
};

// A character as sent: how far its elements stray from the sender's own
// dot, dash and element gap, as one coefficient.
struct CharacterFist {
  std::string character;
  int count = 0;
  double spread = 0;
};

class FistMeter {
 public:
  // An edge and what the decoder returned for it.
  void edge(const KeyEdge& e, std::string_view decoded);
  // What the decoder's idle() returned.
  void idle(std::string_view decoded);
  // The sending paused for good (an answer ended): the gap running now is
  // no gap of the fist, and what was not read is dropped. Each stretch
  // between pauses is measured against its own speed, so that a change of
  // speed from one answer to the next is no spread.
  void pause();

  FistFigures figures() const;
  // The characters whose elements stray most, worst first, at most `limit`.
  std::vector<CharacterFist> worst(size_t limit) const;

 private:
  struct Sample {
    std::string character;
    std::vector<double> marks_ns, gaps_ns;  // gaps inside the character
    std::string pattern;
    int stretch = 0;
  };
  struct Gap {
    double ns = 0;
    int stretch = 0;
  };
  struct Lengths {
    double sent_ns = 0, standard_units = 0;
    std::vector<double> dots, dashes, element_gaps, char_gaps, word_gaps;  // in units
    std::vector<double> dots_ns, dashes_ns;
    // Each sample's marks and gaps in units.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> by_sample;
  };
  void end_character(char c);
  Lengths lengths() const;

  bool down_ = false, seen_edge_ = false;
  int64_t last_edge_ns_ = 0;
  bool char_ended_ = false, word_ended_ = false;  // in the gap running now
  int stretch_ = 0;                               // pauses so far
  std::vector<double> marks_ns_, gaps_ns_;
  std::vector<Sample> samples_;
  std::vector<Gap> char_gaps_, word_gaps_;
  int unknown_ = 0;
};

}  // namespace kv
