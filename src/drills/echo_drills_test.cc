#include "drills/echo_drills.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy/copy_history.h"
#include "copy/memory_history_store.h"
#include "drills/copy_round.h"
#include "drills/drill_testing.h"
#include "drills/echo_round.h"
#include "paddle/simulated_sending.h"
#include "platform/cp437.h"
#include "testing/fake_keyed_input.h"

namespace kv {
namespace {

using testing::counts_to_ns;
using testing::DrillFixture;
using testing::FakeKeyedInput;
using testing::Listener;
using testing::RecordedTone;
using testing::seconds;
using testing::SendingStyle;

const std::string kEsc(1, kEscape);

struct EchoKind {
  const char* name;
  void (*echo)(Session&, const CopyPractice&, KeyedInput*);
  int slots, slot_width;
  bool dash_end;  // P: an item ends with dash x word_pause
  const char* items;
};

const EchoKind kSeries{"A", run_random_series_echo, 13, 6, false, "GRUPOS"};
const EchoKind kCallsigns{"D", run_callsign_drill_echo, 7, 11, false, "INDICATIVOS"};
const EchoKind kWords{"P", run_word_listening_echo, 4, 20, true, "PALABRAS"};
const EchoKind* const kKinds[] = {&kSeries, &kCallsigns, &kWords};

int item_row(const EchoKind& k, size_t n) {
  return 1 + 2 * static_cast<int>(n / k.slots % 14);
}
int item_col(const EchoKind& k, size_t n) {
  return 1 + k.slot_width * static_cast<int>(n % k.slots);
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A student who listens through the tone output and, once an item has
// sounded, keys what `answer` makes of it (the sounding's number, the item
// heard) 300 ms later, as a keyer at the speed the item sounded at. An
// answer that starts with Escape presses it instead; "\r" at its end is
// Enter, pressed as the last element ends.
struct EchoStudent {
  using Answer = std::function<std::string(size_t, const std::string&)>;

  EchoStudent(DrillFixture& fixture, FakeKeyedInput& k, const EchoKind& echo_kind, Answer a)
      : f(fixture), key(k), kind(echo_kind), answer(std::move(a)) {
    f.p.tone.on_sound = [this](const RecordedTone& t) { hear(t); };
  }

  void hear(const RecordedTone& t) {
    const PracticeSettings& st = f.s.settings;
    if (!t.request.silent) {
      if (heard.empty() && pattern.empty()) {
        before.push_back(f.s.screen());
        speeds.push_back(text_speed(st.dot_ticks));
        starts.push_back(t.start);
        if (on_sounding) on_sounding(starts.size() - 1);
      }
      pattern += t.request.ticks > 2 * st.dot_ticks ? '-' : '.';
      silent_run = 0;
      return;
    }
    ++silent_run;
    const float end_gap = (kind.dash_end ? st.dash_ticks : st.dot_ticks) * st.word_pause;
    if (silent_run == 1 && !pattern.empty() && t.request.ticks == st.dot_ticks * st.char_pause) {
      heard += Listener::decode(pattern);
      pattern.clear();
    } else if (silent_run >= 2 && t.request.ticks == end_gap) {
      items.push_back(heard);
      heard.clear();
      const int64_t sounded = t.start + testing::tick_counts(t.request.ticks);
      respond(answer(items.size() - 1, items.back()), sounded + think);
    } else if (silent_run >= 2 && t.request.ticks == st.dot_ticks * st.word_pause) {
      heard += ' ';
    }
  }

  void respond(std::string text, int64_t at) {
    if (text.rfind(kEsc, 0) == 0) {
      f.p.keyboard.press_at(at, kEsc);
      f.p.keyboard.press_at(at + seconds(1), "x");  // ends the summary
      return;
    }
    const bool enter = !text.empty() && text.back() == '\r';
    if (enter) text.pop_back();
    const float wpm = text_speed(f.s.settings.dot_ticks);
    int64_t end_ns = counts_to_ns(at);
    if (text.rfind('~', 0) == 0) {  // elements, not characters
      const auto dot = static_cast<int64_t>(testing::suite_dot_ns(wpm));
      for (char e : text.substr(1)) {
        key.key(end_ns, end_ns + (e == '-' ? 3 : 1) * dot);
        end_ns += (e == '-' ? 4 : 2) * dot;
      }
    } else {
      SendingStyle style;
      style.wpm = wpm;
      style.spread = spread;
      style.seed = static_cast<uint32_t>(answer_ends.size() + 1);
      const auto sending = testing::send(text, style, end_ns);
      for (size_t i = 0; i + 1 < sending.edges.size(); i += 2) {
        key.key(sending.edges[i].at_ns, sending.edges[i + 1].at_ns);
        end_ns = sending.edges[i + 1].at_ns;
      }
    }
    answer_ends.push_back(end_ns * kTimerHz / 1'000'000'000);
    if (enter) f.p.keyboard.press_at(answer_ends.back() + testing::ms(1), "\r");
  }

  DrillFixture& f;
  FakeKeyedInput& key;
  const EchoKind& kind;
  Answer answer;
  std::string heard, pattern;
  std::vector<std::string> items;           // each sounding as heard, repeats included
  std::vector<Screen> before;               // the screen as each sounding starts
  std::vector<float> speeds;                // the speed of each sounding
  std::vector<int64_t> starts;              // when each sounding starts
  std::vector<int64_t> answer_ends;         // when each answer's last element ends
  std::function<void(size_t)> on_sounding;  // as each sounding starts
  double spread = 0;                        // a hand's, on a straight key; 0: a keyer
  int64_t think = testing::ms(300);         // from the end of a sounding to the answer
  int silent_run = 0;
};

std::string first_wrong(const std::string& item) {
  std::string c = item;
  c[0] = c[0] == 'E' ? 'T' : 'E';
  return c;
}

// Each item sounds, the student keys it back, and it is marked in its place
// and counted as copy practice does; a miss sounds it once more. The session
// goes into the history as eco-A (eco-D, eco-P) with the fist after the
// copy's columns, and the summary shows the fist.
TEST(EchoDrills, EachAnswerIsReadMarkedAndCounted) {
  for (const EchoKind* k : kKinds) {
    SCOPED_TRACE(k->name);
    DrillFixture f;
    FakeKeyedInput key(f.p.clock, &f.p.keyboard);
    MemoryHistoryStore store;
    const CopyPractice practice{CopyMode::echo, &store, &key};
    EchoStudent student(f, key, *k, [](size_t n, const std::string& item) {
      if (n == 1) return first_wrong(item);  // then the same item again
      return n < 3 ? item : kEsc;
    });
    key.key(0, 30'000'000);  // a click before the first item is no part of its answer
    k->echo(f.s, practice, &key);
    ASSERT_EQ(student.items.size(), 4u);
    const auto& it = student.items;
    EXPECT_EQ(it[2], it[1]) << "a miss sounds the item again";

    EXPECT_EQ(trimmed(student.before[0].row_text(kScoreRow)),
              std::string("      COPIA> ") + kEchoHint);
    const Screen& after = student.before[3];
    // Item 0 right at the first try, item 1 right at the second: both in
    // the drill's colour, nothing under them.
    for (size_t slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE(slot);
      const std::string& item = it[slot == 0 ? 0 : 2];
      const int row = item_row(*k, slot), col = item_col(*k, slot);
      EXPECT_EQ(after.text_at(row, col, static_cast<int>(item.size())), item);
      EXPECT_EQ(after.at(row, col).fg, kDrillColour);
      EXPECT_EQ(trimmed(after.text_at(row + 1, col, 19)), "");
    }
    const int sent = static_cast<int>(it[0].size() + it[1].size() + it[2].size());
    EXPECT_EQ(trimmed(after.row_text(kScoreRow)),
              "      COPIA> " + std::to_string(sent - 1) + " DE " + std::to_string(sent) +
                  " CARACTERES BIEN " + std::to_string(per_cent(sent - 1, sent)) +
                  " % ■ 2 DE 3 "_cp437 + k->items + " BIEN");

    EXPECT_EQ(f.p.row(3).substr(9, 19), "RESUMEN DE LA COPIA");
    EXPECT_EQ(f.p.row(20).substr(9, 12), "MANIPULACION");
    EXPECT_EQ(f.p.row(21).substr(9, 5), "PUNTO");
    EXPECT_GE(key.releases, 1);

    const std::vector<HistoryRecord> records = parse_history(store.text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(store.text.find(std::string(",eco-") + k->name + ",20,"), std::string::npos)
        << store.text;
    EXPECT_TRUE(records[0].echo);
    EXPECT_EQ(records[0].drill, k->name[0]);
    EXPECT_EQ(records[0].sent, sent);
    EXPECT_EQ(records[0].right, sent - 1);
    ASSERT_TRUE(records[0].fist.has_value());
    EXPECT_NEAR(records[0].fist->wpm, 20, 1.5);
    EXPECT_EQ(records[0].fist->dash_dot_x10, 30);
  }
}

// Three right answers in a row raise the speed by one, two misses in a row
// lower it by one; the keyer follows, and the drill's speed is put back at
// the end.
TEST(EchoDrills, TheSpeedFollowsTheRule) {
  DrillFixture f;
  FakeKeyedInput key(f.p.clock, &f.p.keyboard);
  MemoryHistoryStore store;
  EchoStudent student(f, key, kSeries, [](size_t n, const std::string& item) {
    if (n < 3) return item;               // three right: 21
    if (n < 5) return first_wrong(item);  // one item missed twice: 20
    if (n < 8) return item;               // three right: 21
    return kEsc;
  });
  run_random_series_echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
  ASSERT_EQ(student.speeds.size(), 9u);
  const std::vector<float> expected = {20, 20, 20, 21, 21, 20, 20, 20, 21};
  EXPECT_EQ(student.speeds, expected);
  EXPECT_EQ(key.wpm_set, (std::vector<int>{20, 21, 20, 21, 20}));
  EXPECT_EQ(text_speed(f.s.settings.dot_ticks), 20);
}

// The answer ends after a word gap of silence, or at Enter before it; what
// is no character shows as the unknown mark and counts as a miss.
TEST(EchoDrills, AnswersEndAtAPauseOrEnterAndUnknownPatternsShow) {
  DrillFixture f;
  FakeKeyedInput key(f.p.clock, &f.p.keyboard);
  MemoryHistoryStore store;
  EchoStudent student(f, key, kSeries, [&](size_t n, const std::string& item) {
    if (n == 0) return item + "\r";
    if (n == 1) return item;
    if (n < 4) return std::string("~..--");  // no character, twice
    return kEsc;
  });
  run_random_series_echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
  ASSERT_EQ(student.items.size(), 5u);
  const int64_t dot = testing::tick_counts(f.s.settings.dot_ticks);
  EXPECT_LE(student.starts[1] - student.answer_ends[0], testing::ms(50));
  EXPECT_GE(student.starts[2] - student.answer_ends[1], 7 * dot);
  EXPECT_LE(student.starts[2] - student.answer_ends[1], 7 * dot + testing::ms(60));

  const Screen& sc = student.before[4];
  const int row = item_row(kSeries, 2), col = item_col(kSeries, 2);
  EXPECT_EQ(sc.text_at(row + 1, col, 2), std::string(1, MorseDecoder::kUnknownMark) + " ");
  EXPECT_EQ(sc.at(row, col).fg, kMissColour);
  const auto records = parse_history(store.text);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].right, 10);
  EXPECT_EQ(records[0].sent, 20);
}

// A name of two words is sent with a word gap inside: the gap is its blank,
// and only the longer silence after it ends the answer.
TEST(EchoDrills, AWordGapInsideANameIsItsBlank) {
  DrillFixture f;
  FakeKeyedInput key(f.p.clock, &f.p.keyboard);
  MemoryHistoryStore store;
  size_t with_blank = 0;
  EchoStudent student(f, key, kWords, [&](size_t n, const std::string& item) {
    if (item.find(' ') != std::string::npos && with_blank == 0) with_blank = n;
    return (with_blank != 0 && n > with_blank) || n == 400 ? kEsc : item;
  });
  run_word_listening_echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
  ASSERT_NE(with_blank, 0u) << "no name of two words came";
  const auto records = parse_history(store.text);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].right, records[0].sent);
  EXPECT_EQ(student.items.size(), with_blank + 2) << "one answer an item";
  ASSERT_TRUE(records[0].fist.has_value());
  EXPECT_EQ(records[0].fist->word_gap_x10, 70);
}

// A student who takes 20 s over each answer: the drill sleeps meanwhile
// (until a key, an edge or the silence after one ends something), it does
// not look at the keyboard every few milliseconds.
TEST(EchoDrills, WaitingForTheAnswerSleeps) {
  DrillFixture f;
  FakeKeyedInput key(f.p.clock, &f.p.keyboard);
  MemoryHistoryStore store;
  EchoStudent student(f, key, kSeries,
                      [](size_t n, const std::string& item) { return n < 2 ? item : kEsc; });
  student.think = seconds(20);
  run_random_series_echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
  ASSERT_EQ(student.items.size(), 3u);
  const auto records = parse_history(store.text);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].right, records[0].sent) << "both answers read";
  // Two answers of five characters: a few looks an element.
  EXPECT_LT(f.p.keyboard.reads, 400) << "over 60 s of thinking";
}

// A hand on a straight key, every length off by 10 %: the answers read,
// and the fist shows the hand's spread.
TEST(EchoDrills, AStraightKeyReadsAndItsSpreadShows) {
  DrillFixture f;
  FakeKeyedInput key(f.p.clock, &f.p.keyboard);
  MemoryHistoryStore store;
  EchoStudent student(f, key, kCallsigns,
                      [](size_t n, const std::string& item) { return n < 40 ? item : kEsc; });
  student.spread = 0.1;
  run_callsign_drill_echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
  const auto records = parse_history(store.text);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_GE(records[0].per_cent, 98);
  ASSERT_TRUE(records[0].fist.has_value());
  for (const int cv : {records[0].fist->dot_cv, records[0].fist->dash_cv,
                       records[0].fist->element_cv, records[0].fist->char_cv})
    EXPECT_NEAR(cv, 10, 3);
}

// Escape ends the drill while an item sounds or while the student is
// answering (even with the key held down): the summary follows, the key is
// released, and only sessions with an answer are recorded.
TEST(EchoDrills, EscapeEndsTheDrillAtOnce) {
  for (const EchoKind* k : kKinds)
    for (const bool answering : {false, true}) {
      SCOPED_TRACE(std::string(k->name) + (answering ? " answering" : " sounding"));
      DrillFixture f;
      f.p.keyboard.idle_limit = seconds(60);
      FakeKeyedInput key(f.p.clock, &f.p.keyboard);
      MemoryHistoryStore store;
      EchoStudent student(f, key, *k, [&](size_t n, const std::string& item) {
        if (n == 0 || !answering) return item;
        const int64_t now_ns = counts_to_ns(f.p.clock.now());
        key.key(now_ns + 500'000'000, now_ns + 60'000'000'000);  // held a minute
        f.p.keyboard.press_at(f.p.clock.now() + seconds(2), kEsc);
        f.p.keyboard.press_at(f.p.clock.now() + seconds(3), "x");
        return std::string();
      });
      student.on_sounding = [&](size_t n) {
        if (answering || n != 1) return;
        f.p.keyboard.press_at(f.p.clock.now() + testing::ms(30), kEsc);
        f.p.keyboard.press_at(f.p.clock.now() + seconds(2), "x");
      };
      k->echo(f.s, CopyPractice{CopyMode::echo, &store, &key}, &key);
      EXPECT_TRUE(f.p.keyboard.empty());
      EXPECT_EQ(f.p.row(3).substr(9, 19), "RESUMEN DE LA COPIA");
      EXPECT_GE(key.releases, 1);
      EXPECT_LT(f.p.clock.now(), seconds(30)) << "the held key did not hold the drill";
      EXPECT_EQ(student.items.size(), answering ? 2u : 1u);
      const auto records = parse_history(store.text);
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].right, records[0].sent);
    }
}

// Without a key, echo practice is copy practice: the copy is typed.
TEST(EchoDrills, WithoutAKeyTheDrillIsCopyPractice) {
  DrillFixture f;
  MemoryHistoryStore store;
  f.p.tone.on_sound = [&](const RecordedTone& t) {
    if (t.request.silent && t.request.ticks == f.s.settings.dot_ticks * f.s.settings.word_pause &&
        f.p.tone.tones.size() > 2 && f.p.tone.tones[f.p.tone.tones.size() - 2].request.silent)
      f.p.keyboard.type(kEsc + "x");
  };
  run_random_series_echo(f.s, CopyPractice{CopyMode::echo, &store, nullptr}, nullptr);
  EXPECT_EQ(f.p.row(3).substr(9, 19), "RESUMEN DE LA COPIA");
  EXPECT_EQ(store.text, "");
  EXPECT_NE(echo_without_key_notice().find("KV_COPY=eco"), std::string::npos);
}

}  // namespace
}  // namespace kv
