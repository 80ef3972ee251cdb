// Keying made up for the decoder's tests and its benchmark: random words
// sent as a hand on a straight key sends them (every element and gap off by
// a spread, the speed drifting) or as a keyer sends them (exact).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "morse/morse_table.h"
#include "paddle/key_input.h"
#include "paddle/morse_decoder.h"
#include "platform/ticks.h"

namespace kv::testing {

struct SendingStyle {
  double wpm = 20;
  double spread = 0;       // coefficient of variation of every element and gap
  double drift = 0;        // the speed swings this fraction either way...
  int drift_period = 400;  // ...over this many characters
  int weight = 50;         // percent; 50 is a dot as long as the space after it
  int wild_every = 0;      // every n-th mark 4 times too long or too short; 0: none
  double word_gap = 7;     // dots
  uint32_t seed = 1;
};

struct Sending {
  std::string text;  // what was sent, words between single spaces
  std::vector<KeyEdge> edges;
};

// The suite's dot at `wpm`, as the tone output's steps make it, nanoseconds.
inline double suite_dot_ns(double wpm) {
  const auto steps = tick_steps(static_cast<float>(20.95 / wpm));
  return static_cast<double>(steps_to_counts(steps)) * 1e9 / static_cast<double>(kTimerHz);
}

// Random words of 1 to 7 characters of the practice table (letters most).
inline std::string random_text(int characters, uint32_t seed) {
  static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kOthers = "0123456789/?.,=-";
  std::mt19937 rng(seed);
  std::string text;
  int in_word = 0, word_length = 0;
  for (int sent = 0; sent < characters; ++sent) {
    if (in_word == word_length) {
      if (!text.empty()) text += ' ';
      word_length = std::uniform_int_distribution<int>(1, 7)(rng);
      in_word = 0;
    }
    const bool letter = std::uniform_int_distribution<int>(0, 9)(rng) < 8;
    const std::string& from = letter ? kLetters : kOthers;
    text += from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    ++in_word;
  }
  return text;
}

// `text` keyed in `style`, the first edge at start_ns.
inline Sending send(const std::string& text, const SendingStyle& style,
                    int64_t start_ns = 1'000'000'000) {
  std::mt19937 rng(style.seed);
  std::normal_distribution<double> normal(0, 1);
  auto jitter = [&](double nominal) {
    if (style.spread <= 0) return nominal;
    return nominal * (1 + style.spread * std::clamp(normal(rng), -3.0, 3.0));
  };
  Sending out{text, {}};
  double t = static_cast<double>(start_ns);
  int index = 0, marks = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    const MorseEntry* entry = practice_table().find(std::string(1, text[i]));
    if (!entry) continue;
    const double swing = style.drift * std::sin(2 * M_PI * index / style.drift_period);
    const double dot = suite_dot_ns(style.wpm * (1 + swing));
    const double heavier = (style.weight - 50) / 50.0 * dot;
    for (size_t k = 0; k < entry->pattern.size(); ++k) {
      double mark = jitter((entry->pattern[k] == '-' ? 3 : 1) * dot + heavier);
      if (style.wild_every && ++marks % style.wild_every == 0)
        mark *= marks % (2 * style.wild_every) ? 4 : 0.25;
      out.edges.push_back({true, static_cast<int64_t>(t)});
      t += mark;
      out.edges.push_back({false, static_cast<int64_t>(t)});
      const bool last = k + 1 == entry->pattern.size();
      const bool word_end = last && (i + 1 == text.size() || text[i + 1] == ' ');
      t += jitter((last ? (word_end ? style.word_gap : 3) : 1) * dot - heavier);
    }
    ++index;
  }
  return out;
}

// The text a decoder reads from `edges`, the silence after the last one
// included; a trailing space dropped.
inline std::string decode(MorseDecoder& decoder, const std::vector<KeyEdge>& edges) {
  std::string text;
  for (const KeyEdge& e : edges) text += decoder.edge(e);
  if (!edges.empty()) text += decoder.idle(edges.back().at_ns + 60'000'000'000);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Characters to insert, delete or replace to make `got` of `sent`
// (Levenshtein distance), spaces counted.
inline int char_errors(const std::string& sent, const std::string& got) {
  std::vector<int> row(got.size() + 1), next(got.size() + 1);
  for (size_t j = 0; j <= got.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= sent.size(); ++i) {
    next[0] = static_cast<int>(i);
    for (size_t j = 1; j <= got.size(); ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (sent[i - 1] != got[j - 1])});
    std::swap(row, next);
  }
  return row[got.size()];
}

}  // namespace kv::testing
