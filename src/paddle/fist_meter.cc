/*
 * Collects the lengths of keyed marks and gaps while sending goes on, and turns them into figures
 * only when asked. A mark or element gap waits in a buffer until the decoder's text ends its
 * character, and then moves into a sample; gaps between characters and words are stored apart.
 * Each stored sample and gap carries the number of its stretch, which pause() raises. figures()
 * and worst() both start from lengths(), which recomputes everything from these stores and changes
 * nothing. Text from the decoder's idle() has to arrive before pause(), which empties the buffers.
 */
#include "paddle/fist_meter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "morse/morse_table.h"
#include "paddle/morse_decoder.h"

namespace kv {

namespace {

// The elements of a character the decoder reads ("" for none).
std::string pattern_of(char c) {
  const std::string key(1, c);
  // Same order as the decoder's characters(), practice table first.
  for (const MorseTable* t : {&practice_table(), &transmission_table()})
    if (const MorseEntry* e = t->find(key)) return e->pattern;
  return {};
}

// The coefficient of variation uses the sample deviation (n - 1) and does not depend on scale: 2
// and 4 at scale 2 give mean 1.5 and cv 1.41 / 3 = 0.47. With scale 0 or less only the count is
// filled in.
Spread spread_of(const std::vector<double>& values, double scale) {
  Spread s;
  s.count = static_cast<int>(values.size());
  if (values.empty() || scale <= 0) return s;
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  s.mean = mean / scale;
  if (values.size() < 2 || mean <= 0) return s;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  s.cv = std::sqrt(squares / static_cast<double>(values.size() - 1)) / mean;
  return s;
}

double mean_of(const std::vector<double>& values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

void FistMeter::end_character(char c) {
  Sample s{std::string(1, c), std::move(marks_ns_), std::move(gaps_ns_), pattern_of(c), stretch_};
  // A moved-from vector has no guaranteed content, so both are cleared before the next character,
  // whether or not this one is kept.
  marks_ns_.clear();
  gaps_ns_.clear();
  // A character the decoder could not read, or whose elements were not all
  // seen here, says nothing of which element was meant.
  if (c == MorseDecoder::kUnknownMark || s.pattern.empty() ||
      s.pattern.size() != s.marks_ns.size() || s.gaps_ns.size() + 1 != s.marks_ns.size()) {
    ++unknown_;
    return;
  }
  samples_.push_back(std::move(s));
}

void FistMeter::idle(std::string_view decoded) {
  for (char c : decoded) {
    if (c == ' ') {
      // Only flags are set here: the gap is still running, and its length is known at the next
      // down edge.
      word_ended_ = true;
    } else {
      end_character(c);
      char_ended_ = true;
    }
  }
}

void FistMeter::edge(const KeyEdge& e, std::string_view decoded) {
  if (e.down == down_) return;
  const double since_ns = static_cast<double>(std::max<int64_t>(e.at_ns - last_edge_ns_, 0));
  if (e.down) {
    // Must come before the gap is filed: this text closes the character and sets the flags that
    // tell an element gap from a longer one. Flags set by earlier idle() calls in the same silence
    // still count.
    idle(decoded);
    if (seen_edge_) {
      if (char_ended_) {
        (word_ended_ ? word_gaps_ : char_gaps_).push_back({since_ns, stretch_});
      } else {
        gaps_ns_.push_back(since_ns);
      }
    }
    char_ended_ = word_ended_ = false;
  } else if (seen_edge_) {
    marks_ns_.push_back(since_ns);
  }
  down_ = e.down;
  seen_edge_ = true;
  last_edge_ns_ = e.at_ns;
}

void FistMeter::pause() {
  marks_ns_.clear();
  gaps_ns_.clear();
  // With seen_edge_ false the next down edge files no gap, so the silence between answers is never
  // measured.
  down_ = seen_edge_ = false;
  char_ended_ = word_ended_ = false;
  ++stretch_;
}

// Every length in units of the stretch of sending it belongs to (an answer,
// between two pauses): a student whose speed changes from one answer to the
// next, as echo practice makes it, is not taken for an unsteady hand.
FistMeter::Lengths FistMeter::lengths() const {
  // Word gaps stay out of this sum. An exact A with 60 ms dots is 60 + 60 + 180 = 300 ms over 5
  // units, so its unit is 60 ms.
  std::map<int, std::pair<double, double>> stretch;  // sent ns, standard units
  for (const Sample& s : samples_) {
    auto& [ns, units] = stretch[s.stretch];
    for (size_t i = 0; i < s.marks_ns.size(); ++i) {
      ns += s.marks_ns[i];
      units += s.pattern[i] == '-' ? 3 : 1;
    }
    for (double g : s.gaps_ns) {
      ns += g;
      units += 1;
    }
  }
  for (const Gap& g : char_gaps_) {
    auto& [ns, units] = stretch[g.stretch];
    ns += g.ns;
    units += 3;
  }
  Lengths out;
  std::map<int, double> unit_ns;
  for (const auto& [id, sum] : stretch) {
    out.sent_ns += sum.first;
    out.standard_units += sum.second;
    if (sum.second > 0) unit_ns[id] = sum.first / sum.second;
  }
  // A 66 ms dot in a stretch with a 60 ms unit becomes 1.1; a stretch without a usable unit gives
  // 0.
  auto in_units = [&](double ns, int id) {
    const auto it = unit_ns.find(id);
    return it != unit_ns.end() && it->second > 0 ? ns / it->second : 0.0;
  };
  for (const Sample& s : samples_) {
    std::vector<double> marks, gaps;
    for (size_t i = 0; i < s.marks_ns.size(); ++i) {
      const double u = in_units(s.marks_ns[i], s.stretch);
      marks.push_back(u);
      (s.pattern[i] == '-' ? out.dashes : out.dots).push_back(u);
      (s.pattern[i] == '-' ? out.dashes_ns : out.dots_ns).push_back(s.marks_ns[i]);
    }
    for (double g : s.gaps_ns) {
      const double u = in_units(g, s.stretch);
      gaps.push_back(u);
      out.element_gaps.push_back(u);
    }
    // One entry for each sample in the same order, since worst() pairs the two by index.
    out.by_sample.push_back({std::move(marks), std::move(gaps)});
  }
  for (const Gap& g : char_gaps_) out.char_gaps.push_back(in_units(g.ns, g.stretch));
  for (const Gap& g : word_gaps_) out.word_gaps.push_back(in_units(g.ns, g.stretch));
  return out;
}

FistFigures FistMeter::figures() const {
  const Lengths l = lengths();
  FistFigures f;
  f.characters = static_cast<int>(samples_.size()) + unknown_;
  if (l.standard_units > 0) f.wpm = wpm_for_unit_ns(l.sent_ns / l.standard_units);
  // Dots and dashes in milliseconds as sent, their spread in units.
  f.dot_ms = spread_of(l.dots, 1);
  // Replaces the mean in units; count and cv stay as computed from units.
  f.dot_ms.mean = mean_of(l.dots_ns) / 1e6;
  f.dash_ms = spread_of(l.dashes, 1);
  f.dash_ms.mean = mean_of(l.dashes_ns) / 1e6;
  // Both sides of the divisions below are in units. Without dots this is 0, and the ratio and gap
  // means stay 0.
  const double dot = mean_of(l.dots);
  if (dot > 0 && !l.dashes.empty()) f.dash_dot = mean_of(l.dashes) / dot;
  f.element_gap_dots = spread_of(l.element_gaps, dot);
  f.char_gap_dots = spread_of(l.char_gaps, dot);
  f.word_gap_dots = spread_of(l.word_gaps, dot);
  return f;
}

std::vector<CharacterFist> FistMeter::worst(size_t limit) const {
  const Lengths l = lengths();
  const double dot = mean_of(l.dots), dash = mean_of(l.dashes), gap = mean_of(l.element_gaps);
  struct Sum {
    int count = 0, elements = 0;
    double squares = 0;
  };
  std::map<std::string, Sum> by_char;
  for (size_t k = 0; k < samples_.size(); ++k) {
    const Sample& s = samples_[k];
    const auto& [marks, gaps] = l.by_sample[k];
    Sum& sum = by_char[s.character];
    ++sum.count;
    for (size_t i = 0; i < marks.size(); ++i) {
      const double mean = s.pattern[i] == '-' ? dash : dot;
      if (mean <= 0) continue;
      const double off = marks[i] / mean - 1;
      sum.squares += off * off;
      ++sum.elements;
    }
    for (double g : gaps) {
      if (gap <= 0) continue;
      const double off = g / gap - 1;
      sum.squares += off * off;
      ++sum.elements;
    }
  }
  std::vector<CharacterFist> out;
  for (const auto& [c, sum] : by_char)
    if (sum.elements > 0) out.push_back({c, sum.count, std::sqrt(sum.squares / sum.elements)});
  // Equal spreads put the more often sent character first; full ties keep the map's key order.
  std::stable_sort(out.begin(), out.end(), [](const CharacterFist& a, const CharacterFist& b) {
    return a.spread != b.spread ? a.spread > b.spread : a.count > b.count;
  });
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace kv
