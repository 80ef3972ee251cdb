#include "paddle/morse_decoder.h"

#include <algorithm>
#include <map>

#include "morse/morse_table.h"
#include "platform/ticks.h"

namespace kv {

namespace {

constexpr double kNsPerCount = 1e9 / static_cast<double>(kTimerHz);
// A tick of the suite's speed conversion in nanoseconds: the step
// conversion's 33 steps of 2048 counts a tick, before rounding.
constexpr double kNsPerTick = 33.0 * static_cast<double>(kCountsPerStep) * kNsPerCount;
constexpr float kTicksPerWpm = 20.95f;  // a dot is 20.95 / speed ticks

constexpr double kUnitRate = 0.05;      // weight of a new element in the speed
constexpr double kRatioRate = 0.02;     // and in its kind's length
constexpr double kWildBelow = 0.5;      // an element this far from its class's
constexpr double kWildAbove = 2.0;      // estimate is wild and teaches nothing
constexpr double kWordAboveChar = 1.5;  // a word gap: 1.5 character gaps and more
constexpr int kLongestPattern = 8;

// Patterns to text: the practice table's characters, then what only the
// transmission table has.
const std::map<std::string, std::string>& characters() {
  static const auto* const m = [] {
    auto* out = new std::map<std::string, std::string>;
    for (const MorseTable* t : {&practice_table(), &transmission_table()})
      for (const MorseEntry& e : t->entries) out->emplace(e.pattern, e.keys.front());
    return out;
  }();
  return *m;
}

// The boundary between two classes whose lengths spread in proportion to
// themselves: as far in spreads from one as from the other.
double boundary(double shorter, double longer) {
  return 2 * shorter * longer / (shorter + longer);
}

}  // namespace

MorseDecoder::MorseDecoder(int wpm) {
  const float ticks = kTicksPerWpm / static_cast<float>(std::max(wpm, 1));
  unit_ns_ = static_cast<double>(steps_to_counts(tick_steps(ticks))) * kNsPerCount;
}

double wpm_for_unit_ns(double unit_ns) {
  return unit_ns > 0 ? kTicksPerWpm * kNsPerTick / unit_ns : 0;
}

double MorseDecoder::wpm() const {
  return wpm_for_unit_ns(unit_ns_);
}

void MorseDecoder::reset() {
  down_ = seen_edge_ = after_char_ = gap_resolved_ = false;
  pattern_.clear();
  pattern_elements_ = 0;
  recent_count_ = recent_next_ = 0;
}

MorseDecoder::Gap MorseDecoder::classify_gap(double ns) const {
  if (ns < boundary(element_gap_ns(), char_gap_ns())) return Gap::kElement;
  if (ns < kWordAboveChar * char_gap_ns()) return Gap::kCharacter;
  return Gap::kWord;
}

std::string MorseDecoder::end_character() {
  std::string out;
  if (pattern_elements_ > 0) {
    const auto& table = characters();
    const auto it = pattern_elements_ <= kLongestPattern ? table.find(pattern_) : table.end();
    out = it != table.end() ? it->second : std::string(1, kUnknownMark);
    after_char_ = true;
  }
  pattern_.clear();
  pattern_elements_ = 0;
  return out;
}

std::string MorseDecoder::edge(const KeyEdge& e) {
  std::string out;
  if (e.down == down_) return out;  // a repeated edge changes nothing
  const double since_ns =
      seen_edge_ ? static_cast<double>(std::max<int64_t>(e.at_ns - last_edge_ns_, 0)) : 0;
  if (e.down) {
    if (seen_edge_) {
      const Gap kind = classify_gap(since_ns);
      if (!gap_resolved_) {
        if (kind != Gap::kElement) out += end_character();
        if (kind == Gap::kWord && after_char_) {
          out += ' ';
          after_char_ = false;
        }
      }
      if (kind != Gap::kWord) learn(kind == Gap::kElement ? kElementGap : kCharGap, since_ns);
    }
  } else if (seen_edge_) {
    const bool dash = since_ns >= boundary(dot_ns(), dash_ns());
    if (pattern_.size() < kLongestPattern) pattern_ += dash ? '-' : '.';
    ++pattern_elements_;
    recent_ns_[recent_next_] = since_ns;
    recent_dash_[recent_next_] = dash;
    recent_next_ = (recent_next_ + 1) % kRecent;
    recent_count_ = std::min(recent_count_ + 1, kRecent);
    learn(dash ? kDash : kDot, since_ns);
    check_marks_misread();
  }
  down_ = e.down;
  seen_edge_ = true;
  gap_resolved_ = false;
  last_edge_ns_ = e.at_ns;
  return out;
}

std::string MorseDecoder::idle(int64_t now_ns) {
  std::string out;
  if (down_ || !seen_edge_) return out;
  const Gap kind = classify_gap(static_cast<double>(now_ns - last_edge_ns_));
  if (kind == Gap::kElement) return out;
  if (pattern_elements_ > 0) out += end_character();
  if (kind == Gap::kWord && after_char_) {
    out += ' ';
    after_char_ = false;
  }
  gap_resolved_ = true;
  return out;
}

int64_t MorseDecoder::next_idle_due_ns(int64_t now_ns) const {
  if (down_ || !seen_edge_) return INT64_MAX;
  for (const double after : {char_gap_ns(), kWordAboveChar * char_gap_ns()}) {
    const int64_t due = last_edge_ns_ + static_cast<int64_t>(after) + 1'000'000;
    if (due > now_ns) return due;
  }
  return INT64_MAX;
}

void MorseDecoder::learn(Kind kind, double ns) {
  const double in_units = ns / unit_ns_;
  const double off = in_units / ratio_[kind];
  if (off < kWildBelow || off > kWildAbove) return;
  unit_ns_ += kUnitRate * (ns / ratio_[kind] - unit_ns_);
  ratio_[kind] += kRatioRate * (in_units - ratio_[kind]);
  // A sender's dash stays between two and five dots, a character gap
  // between two and six element gaps.
  if (kind == kDot || kind == kDash) {
    if (kind == kDot)
      ratio_[kDash] = std::clamp(ratio_[kDash], 2 * ratio_[kDot], 5 * ratio_[kDot]);
    else
      ratio_[kDot] = std::clamp(ratio_[kDot], ratio_[kDash] / 5, ratio_[kDash] / 2);
  } else if (kind == kElementGap) {
    ratio_[kCharGap] =
        std::clamp(ratio_[kCharGap], 1.8 * ratio_[kElementGap], 6 * ratio_[kElementGap]);
  } else {
    ratio_[kElementGap] =
        std::clamp(ratio_[kElementGap], ratio_[kCharGap] / 6, ratio_[kCharGap] / 1.8);
  }
  // The unit stays half of a dot and the gap after it.
  const double unit = (ratio_[kDot] + ratio_[kElementGap]) / 2;
  for (double& r : ratio_) r /= unit;
  unit_ns_ *= unit;
}

// With an estimate far from the sending (the student much faster or slower
// than expected), every mark falls on one side of the boundary although the
// marks are clearly of two lengths: start again from those two lengths.
void MorseDecoder::check_marks_misread() {
  if (recent_count_ < 6) return;
  for (int i = 1; i < recent_count_; ++i)
    if (recent_dash_[i] != recent_dash_[0]) return;
  double sorted[kRecent];
  std::copy(recent_ns_, recent_ns_ + recent_count_, sorted);
  std::sort(sorted, sorted + recent_count_);
  int split = 0;
  double widest = 1.6;                         // two lengths, not one length's spread
  for (int i = 2; i + 1 < recent_count_; ++i)  // at least two marks each side
    if (sorted[i - 1] > 0 && sorted[i] / sorted[i - 1] > widest) {
      widest = sorted[i] / sorted[i - 1];
      split = i;
    }
  if (!split) return;
  double shorter = 0, longer = 0;
  for (int i = 0; i < split; ++i) shorter += sorted[i];
  for (int i = split; i < recent_count_; ++i) longer += sorted[i];
  shorter /= split;
  longer /= recent_count_ - split;
  unit_ns_ = shorter / ratio_[kDot];
  ratio_[kDash] = std::clamp(longer / unit_ns_, 2 * ratio_[kDot], 5 * ratio_[kDot]);
  recent_count_ = recent_next_ = 0;
}

}  // namespace kv
