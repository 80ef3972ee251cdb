#include "paddle/fist_meter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "morse/morse_table.h"
#include "paddle/key_decoder.h"

namespace kv {

namespace {

// The elements of a character the decoder reads ("" for none).
std::string pattern_of(char c) {
  const std::string key(1, c);
  for (const MorseTable* t : {&practice_table(), &transmission_table()})
    if (const MorseEntry* e = t->find(key)) return e->pattern;
  return {};
}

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
  Sample s{std::string(1, c), std::move(marks_ns_), std::move(gaps_ns_), pattern_of(c)};
  marks_ns_.clear();
  gaps_ns_.clear();
  // A character the decoder could not read, or whose elements were not all
  // seen here, says nothing of which element was meant.
  if (c == KeyDecoder::kUnknownMark || s.pattern.empty() || s.pattern.size() != s.marks_ns.size() ||
      s.gaps_ns.size() + 1 != s.marks_ns.size()) {
    ++unknown_;
    return;
  }
  samples_.push_back(std::move(s));
}

void FistMeter::idle(std::string_view decoded) {
  for (char c : decoded) {
    if (c == ' ') {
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
    idle(decoded);
    if (seen_edge_) {
      if (char_ended_) {
        (word_ended_ ? word_gaps_ns_ : char_gaps_ns_).push_back(since_ns);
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
  down_ = seen_edge_ = false;
  char_ended_ = word_ended_ = false;
}

FistFigures FistMeter::figures() const {
  std::vector<double> dots, dashes, element_gaps;
  double standard_units = 0, sent_ns = 0;
  for (const Sample& s : samples_) {
    for (size_t i = 0; i < s.marks_ns.size(); ++i) {
      (s.pattern[i] == '-' ? dashes : dots).push_back(s.marks_ns[i]);
      standard_units += s.pattern[i] == '-' ? 3 : 1;
      sent_ns += s.marks_ns[i];
    }
    for (double g : s.gaps_ns) {
      element_gaps.push_back(g);
      standard_units += 1;
      sent_ns += g;
    }
  }
  for (double g : char_gaps_ns_) {
    standard_units += 3;
    sent_ns += g;
  }
  FistFigures f;
  f.characters = static_cast<int>(samples_.size()) + unknown_;
  if (standard_units > 0) f.wpm = wpm_for_unit_ns(sent_ns / standard_units);
  f.dot_ms = spread_of(dots, 1e6);
  f.dash_ms = spread_of(dashes, 1e6);
  if (f.dot_ms.mean > 0) f.dash_dot = f.dash_ms.mean / f.dot_ms.mean;
  const double dot_ns = mean_of(dots);
  f.element_gap_dots = spread_of(element_gaps, dot_ns);
  f.char_gap_dots = spread_of(char_gaps_ns_, dot_ns);
  f.word_gap_dots = spread_of(word_gaps_ns_, dot_ns);
  return f;
}

std::vector<CharacterFist> FistMeter::worst(size_t limit) const {
  std::vector<double> dots, dashes, gaps;
  for (const Sample& s : samples_) {
    for (size_t i = 0; i < s.marks_ns.size(); ++i)
      (s.pattern[i] == '-' ? dashes : dots).push_back(s.marks_ns[i]);
    gaps.insert(gaps.end(), s.gaps_ns.begin(), s.gaps_ns.end());
  }
  const double dot = mean_of(dots), dash = mean_of(dashes), gap = mean_of(gaps);
  struct Sum {
    int count = 0, elements = 0;
    double squares = 0;
  };
  std::map<std::string, Sum> by_char;
  for (const Sample& s : samples_) {
    Sum& sum = by_char[s.character];
    ++sum.count;
    for (size_t i = 0; i < s.marks_ns.size(); ++i) {
      const double mean = s.pattern[i] == '-' ? dash : dot;
      if (mean <= 0) continue;
      const double off = s.marks_ns[i] / mean - 1;
      sum.squares += off * off;
      ++sum.elements;
    }
    for (double g : s.gaps_ns) {
      if (gap <= 0) continue;
      const double off = g / gap - 1;
      sum.squares += off * off;
      ++sum.elements;
    }
  }
  std::vector<CharacterFist> out;
  for (const auto& [c, sum] : by_char)
    if (sum.elements > 0) out.push_back({c, sum.count, std::sqrt(sum.squares / sum.elements)});
  std::stable_sort(out.begin(), out.end(), [](const CharacterFist& a, const CharacterFist& b) {
    return a.spread != b.spread ? a.spread > b.spread : a.count > b.count;
  });
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace kv
