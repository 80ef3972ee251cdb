#include "drills/copy_drills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "copy/copy_history.h"
#include "copy/memory_history_store.h"
#include "drills/callsign_drill.h"
#include "drills/copy_round.h"
#include "drills/drill_testing.h"
#include "drills/random_series.h"
#include "drills/word_listening.h"
#include "platform/cp437.h"

namespace kv {
namespace {

using testing::DrillFixture;
using testing::Listener;
using testing::RecordedTone;
using testing::seconds;

const std::string kEsc(1, kEscape);

// How a drill lays out its items and ends each one, for the student below.
struct DrillKind {
  const char* name;
  void (*copy)(Session&, const CopyPractice&);
  void (*normal)(Session&);
  int slots, slot_width, copy_width;  // copy_width: the item's place
  bool word_end;  // P: an item ends with dash x word_pause, blanks inside are dot x word_pause
  const char* title;
  const char* items;
};

const DrillKind kSeries{"A",   run_random_series_copy, run_random_series, 13, 6, 5,
                        false, "SERIES ALEATORIAS",    "GRUPOS"};
const DrillKind kCallsigns{"D",   run_callsign_drill_copy,     run_callsign_drill, 7, 11, 10,
                           false, "SEÑALES DISTINTIVAS"_cp437, "INDICATIVOS"};
const DrillKind kWords{"P",  run_word_listening_copy,   run_word_listening, 4, 20, 19,
                       true, "PAISES CIUDADES NOMBRES", "PALABRAS"};
const DrillKind* const kDrills[] = {&kSeries, &kCallsigns, &kWords};

int item_row(const DrillKind& k, size_t n) {
  return 1 + 2 * static_cast<int>(n / k.slots % 14);
}
int item_col(const DrillKind& k, size_t n) {
  return 1 + k.slot_width * static_cast<int>(n % k.slots);
}

// A student who listens to the drill through the tone output, and when an
// item has sounded types what `answer` makes of it (item number, what was
// heard). While an item sounds, the drill must show nothing new on rows 1-28.
struct Student {
  using Answer = std::function<std::string(size_t, const std::string&)>;

  Student(DrillFixture& fixture, const DrillKind& kind, Answer a)
      : Student(fixture.s, fixture.p, kind, std::move(a)) {}
  Student(Session& session, testing::FakePlatform& platform, const DrillKind& kind, Answer a)
      : s(session), p(platform), k(kind), answer(std::move(a)) {
    p.tone.on_sound = [this](const RecordedTone& t) { hear(t); };
  }

  std::string page() const {
    std::string out;
    for (int r = 1; r <= 28; ++r) out += s.screen().row_text(r);
    return out;
  }

  void hear(const RecordedTone& t) {
    const PracticeSettings& st = s.settings;
    if (!t.request.silent) {
      if (on_tone) on_tone();
      if (heard.empty() && pattern.empty()) {
        before.push_back(s.screen());
        start_page = page();
        if (s.screen().text_at(item_row(k, items.size()), item_col(k, items.size()),
                               k.copy_width) != std::string(k.copy_width, ' '))
          shown_early += "item " + std::to_string(items.size()) + " has text in its place; ";
      } else if (page() != start_page) {
        shown_early += "item " + std::to_string(items.size()) + " changed the page; ";
      }
      pattern += t.request.ticks > 2 * st.dot_ticks ? '-' : '.';
      silent_run = 0;
      return;
    }
    ++silent_run;
    const float end_gap = (k.word_end ? st.dash_ticks : st.dot_ticks) * st.word_pause;
    if (silent_run == 1 && !pattern.empty() && t.request.ticks == st.dot_ticks * st.char_pause) {
      heard += Listener::decode(pattern);
      pattern.clear();
      if (on_char) on_char(heard);
    } else if (silent_run >= 2 && t.request.ticks == end_gap) {
      items.push_back(heard);
      heard.clear();
      p.keyboard.type(answer(items.size() - 1, items.back()));
    } else if (silent_run >= 2 && t.request.ticks == st.dot_ticks * st.word_pause) {
      heard += ' ';
    }
  }

  Session& s;
  testing::FakePlatform& p;
  const DrillKind& k;
  Answer answer;
  std::function<void(const std::string& heard)> on_char;  // after each character of an item
  std::function<void()> on_tone;                          // as each tone starts
  std::string heard, pattern, start_page;
  std::vector<std::string> items;  // each item as heard
  std::vector<Screen> before;      // the screen as each item starts sounding
  std::string shown_early;
  int silent_run = 0;
};

std::string copied(const std::string& item) {
  return item + "\r";
}
std::string first_wrong(const std::string& item) {
  std::string c = item;
  c[0] = c[0] == 'E' ? 'T' : 'E';
  return c + "\r";
}
std::string last_missing(const std::string& item) {
  return item.substr(0, item.size() - 1) + "\r";
}

std::string colours_at(const Screen& sc, int row, int col, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i)
    out += "0123456789ABCDEF"[sc.at(row, col + static_cast<int>(i)).fg];
  return out;
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// One item at a time: nothing of it shows while it sounds; after the copy it
// is shown in its place, right characters green, the wrong or missing one
// light red, the copy in grey under it where they differ; the score row
// counts; Escape brings the summary until a key, and the session is recorded.
TEST(CopyDrills, EachItemIsMarkedAfterItsCopyAndTheSessionSummed) {
  for (const DrillKind* k : kDrills) {
    SCOPED_TRACE(k->name);
    DrillFixture f;
    MemoryHistoryStore store;
    const CopyPractice practice{CopyMode::copy, &store};
    Student student(f, *k, [](size_t n, const std::string& item) {
      const Student::Answer script[] = {
          [](size_t, const std::string& i) { return copied(i); },
          [](size_t, const std::string& i) { return first_wrong(i); },
          [](size_t, const std::string& i) { return last_missing(i); },
      };
      return n < 3 ? script[n](n, item) : kEsc + "x";
    });
    k->copy(f.s, practice);
    EXPECT_EQ(student.shown_early, "");
    ASSERT_EQ(student.items.size(), 4u);
    const auto& it = student.items;

    // Before the first item the score row says how to copy.
    EXPECT_EQ(student.before[0].row_text(kScoreRow).substr(6, 20), "COPIA> ESCRIBA LO QU");

    const Screen& after = student.before[3];
    for (size_t n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      const int row = item_row(*k, n), col = item_col(*k, n);
      EXPECT_EQ(trimmed(after.text_at(row, col, k->copy_width)), it[n]);
      const std::string colours = colours_at(after, row, col, it[n].size());
      EXPECT_EQ(std::count(colours.begin(), colours.end(), 'C'), n == 0 ? 0 : 1) << colours;
      if (n == 1) {
        EXPECT_EQ(colours[0], 'C');
      }
      // Of a run of equal letters at the end, any one may be the missing one.
      if (n == 2 && colours.find('C') != std::string::npos) {
        EXPECT_EQ(it[n][colours.find('C')], it[n].back());
      }
      const std::string under = trimmed(after.text_at(row + 1, col, k->copy_width));
      const std::string copy = n == 0 ? "" : n == 1 ? first_wrong(it[n]) : last_missing(it[n]);
      EXPECT_EQ(under, trimmed(copy.substr(0, copy.size() - (copy.empty() ? 0 : 1))));
      if (!under.empty()) {
        EXPECT_EQ(after.at(row + 1, col).fg, kCopyColour);
      }
    }
    const int sent = static_cast<int>(it[0].size() + it[1].size() + it[2].size());
    const int right = sent - 2;
    EXPECT_EQ(trimmed(after.row_text(kScoreRow)), "      COPIA> " + std::to_string(right) + " DE " +
                                                      std::to_string(sent) + " CARACTERES BIEN " +
                                                      std::to_string(per_cent(right, sent)) +
                                                      " % ■ 1 DE 3 "_cp437 + k->items + " BIEN");
    EXPECT_EQ(after.row_text(30).substr(6, 5), "Tono>");

    // The summary stayed up until the key after Escape.
    EXPECT_TRUE(f.p.keyboard.empty());
    EXPECT_EQ(f.p.row(3), std::string(9, ' ') + "RESUMEN DE LA COPIA - " + k->title);
    EXPECT_EQ(f.p.row(6), std::string(9, ' ') + "CARACTERES ENVIADOS   " +
                              std::string(5 - std::to_string(sent).size(), ' ') +
                              std::to_string(sent));
    EXPECT_EQ(f.p.row(27), std::string(9, ' ') + "DIGITE UNA TECLA PARA VOLVER AL MENU");

    const std::vector<HistoryRecord> records = parse_history(store.text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(store.text.rfind(std::string(kHistoryHeader) + "\n", 0), 0u);
    EXPECT_EQ(records[0].when, "2026-12-22T12:00:00");
    EXPECT_EQ(records[0].drill, k->name[0]);
    EXPECT_EQ(records[0].wpm, 20);
    EXPECT_EQ(records[0].sent, sent);
    EXPECT_EQ(records[0].right, right);
  }
}

// Escape ends the drill wherever it comes: while an item sounds, instead of
// the copy, or in the page pause. The summary follows, then the menu; only
// sessions with an item copied are recorded.
TEST(CopyDrills, EscapeAtEveryPointEndsWithTheSummary) {
  enum Point { sounding, copying, page_pause };
  for (const DrillKind* k : kDrills)
    for (Point point : {sounding, copying, page_pause}) {
      SCOPED_TRACE(std::string(k->name) + " point " + std::to_string(point));
      DrillFixture f;
      f.p.keyboard.idle_limit = seconds(60);
      MemoryHistoryStore store;
      const size_t page_items = static_cast<size_t>(k->slots) * 14;
      Student student(f, *k, [&](size_t n, const std::string& item) {
        if (point == copying) return kEsc + "x";
        if (point == page_pause && n + 1 == page_items) {
          // In the middle of the 5-second pause.
          f.p.keyboard.press_at(f.p.clock.now() + seconds(2), kEsc);
          f.p.keyboard.press_at(f.p.clock.now() + seconds(3), "x");
        }
        return copied(item);
      });
      if (point == sounding) {
        f.p.keyboard.press_at(testing::ms(150), kEsc);
        f.p.keyboard.press_at(seconds(1), "x");
      }
      k->copy(f.s, CopyPractice{CopyMode::copy, &store});
      EXPECT_TRUE(f.p.keyboard.empty());
      EXPECT_EQ(f.p.row(3).substr(9, 19), "RESUMEN DE LA COPIA");
      const size_t items = point == sounding ? 0 : point == copying ? 1 : page_items;
      EXPECT_EQ(student.items.size(), items);
      const auto records = parse_history(store.text);
      if (point == page_pause) {
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].right, records[0].sent);
      } else {
        EXPECT_EQ(store.text, "") << "no item copied, nothing recorded";
      }
    }
}

// The items sound exactly as in the drill without copy practice, also with
// a history of misses when weak characters are not asked for.
TEST(CopyDrills, ItemsSoundAsTheDrillsOwn) {
  for (const DrillKind* k : kDrills) {
    SCOPED_TRACE(k->name);
    DrillFixture copy;
    MemoryHistoryStore store;
    store.text = "2026-12-01T18:00:00,A,15,100,61,61,0,\"K:12/20 Q:15/20 E:9/10\"\n";
    std::vector<RecordedTone> first_items;
    Student student(copy, *k, [&](size_t n, const std::string& item) {
      if (n == 0) first_items = copy.p.tone.tones;
      return n < 1 ? copied(item) : kEsc + "x";
    });
    k->copy(copy.s, CopyPractice{CopyMode::copy, &store});
    ASSERT_FALSE(first_items.empty());

    DrillFixture normal;
    normal.run_until_escape(k->normal, first_items[first_items.size() - 1].start);
    ASSERT_GE(normal.p.tone.tones.size(), first_items.size());
    normal.p.tone.tones.resize(first_items.size());
    for (size_t i = 0; i < first_items.size(); ++i)
      ASSERT_EQ(normal.p.tone.tones[i], first_items[i]) << "tone " << i;
  }
}

// Only Enter ends a word; groups and callsigns end at a blank too. Backspace
// corrects, lower case is taken as upper, keys of no drill character (the
// prosign keys among them) are dropped, and a copy never outgrows its limit:
// its slot, or for a group two characters more (room for characters heard
// twice).
TEST(CopyDrills, TheCopyAsTyped) {
  for (const DrillKind* k : kDrills) {
    SCOPED_TRACE(k->name);
    DrillFixture f;
    Student student(f, *k, [&](size_t n, const std::string& item) {
      std::string lower = item;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == 0) {
        std::string doubled;  // blanks typed twice inside a word count once
        for (char c : lower) doubled += c == ' ' ? std::string("  ") : std::string(1, c);
        const std::string end = k->word_end ? "   \r" : " ";
        return "#@$:Z\x08" + doubled + std::string(20, 'K') + end;
      }
      if (n == 1) return std::string(k->word_end ? " \x7f\r" : " ");  // nothing copied
      return kEsc + "x";
    });
    k->copy(f.s, CopyPractice{CopyMode::copy, nullptr});
    ASSERT_EQ(student.items.size(), 3u);
    const Screen& after = student.before[2];
    const auto& it = student.items;
    const int row = item_row(*k, 0), col = item_col(*k, 0);
    // The K's filled the copy up to its limit.
    const size_t limit = k == &kSeries ? 7 : k->copy_width;
    const std::string copy = (it[0] + std::string(20, 'K')).substr(0, limit);
    const bool item_right = copy == it[0];
    EXPECT_EQ(trimmed(after.text_at(row + 1, col, static_cast<int>(limit))),
              item_right ? "" : copy);
    EXPECT_EQ(colours_at(after, row, col, it[0].size()), std::string(it[0].size(), '2'));
    const int sent = static_cast<int>(it[0].size() + it[1].size());
    const std::string score = after.row_text(kScoreRow);
    EXPECT_NE(score.find(" " + std::to_string(it[0].size()) + " DE " + std::to_string(sent) +
                         " CARACTERES BIEN"),
              std::string::npos)
        << score;
    EXPECT_NE(score.find(item_right ? " 1 DE 2 " : " 0 DE 2 "), std::string::npos) << score;
    EXPECT_EQ(colours_at(after, item_row(*k, 1), item_col(*k, 1), it[1].size()),
              std::string(it[1].size(), 'C'));
  }
}

// The copy shows in the item's place as it is typed, in grey, with the
// cursor after it, also while the item still sounds; Backspace takes the
// last character back.
TEST(CopyDrills, TheCopyShowsAsItIsTyped) {
  DrillFixture f;
  std::vector<std::string> shown;  // the first item's place as each of its characters starts
  Student student(f, kWords, [](size_t n, const std::string&) {
    return n == 0 ? std::string("\r") : kEsc + "x";
  });
  student.on_char = [&](const std::string& heard) {
    if (!student.items.empty()) return;
    // Each character typed as it is heard, the second with a slip mended.
    f.p.keyboard.type(heard.size() == 2 ? "q\x08" + heard.substr(1)
                                        : heard.substr(heard.size() - 1));
  };
  student.on_tone = [&] {
    if (!student.items.empty() || !student.pattern.empty()) return;
    const Screen& sc = f.s.screen();
    shown.push_back(trimmed(sc.text_at(1, 1, 19)));
    if (!shown.back().empty()) {
      EXPECT_EQ(sc.at(1, 1).fg, kCopyColour);
      EXPECT_EQ(sc.cursor_screen_col(), 1 + static_cast<int>(shown.back().size()));
    }
  };
  run_word_listening_copy(f.s, CopyPractice{CopyMode::copy, nullptr});
  ASSERT_EQ(student.items.size(), 2u);
  const std::string& word = student.items[0];
  ASSERT_GE(word.size(), 3u);
  ASSERT_EQ(shown.size(), word.size());
  for (size_t i = 0; i < word.size(); ++i) EXPECT_EQ(shown[i], word.substr(0, i)) << i;
  EXPECT_EQ(colours_at(student.before[1], 1, 1, word.size()), std::string(word.size(), '2'));
}

// A character heard twice (an extra dit taken for an E) costs one character
// of more, not the characters after it: the copy is taken as typed, longer
// than its item, and aligned with it.
TEST(CopyDrills, AnInsertedCharacterCountsOnceAsOneOfMore) {
  for (const DrillKind* k : kDrills) {
    SCOPED_TRACE(k->name);
    DrillFixture f;
    MemoryHistoryStore store;
    std::string copy;
    Student student(f, *k, [&](size_t n, const std::string& item) {
      if (n > 0) return kEsc + "x";
      copy = item.substr(0, 2) + item[1] + item.substr(2);
      return copy + "\r";
    });
    k->copy(f.s, CopyPractice{CopyMode::copy, &store});
    ASSERT_EQ(student.items.size(), 2u);
    const std::string& item = student.items[0];
    const Screen& after = student.before[1];
    const int row = item_row(*k, 0), col = item_col(*k, 0);
    EXPECT_EQ(colours_at(after, row, col, item.size()), std::string(item.size(), '2'));
    EXPECT_EQ(trimmed(after.text_at(row + 1, col, static_cast<int>(copy.size()))), copy);
    const std::vector<HistoryRecord> records = parse_history(store.text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].right, records[0].sent);
    EXPECT_EQ(records[0].extra, 1);
    EXPECT_EQ(f.p.row(8), std::string(9, ' ') + "CARACTERES DE MAS         1");
  }
}

// A history that cannot be written, or cannot be read (then nothing is
// appended to it), is said on the summary in the screen's characters;
// nothing stops.
TEST(CopyDrills, AnUnwritableHistoryIsANoticeOnTheSummary) {
  for (bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "read" : "write");
    DrillFixture f;
    MemoryHistoryStore store;
    const std::string reason = reading ? "/datos/kv37/copia.csv: enlace simb\u00f3lico roto"
                                       : "/datos/kv37: Permission denied";
    (reading ? store.read_fail : store.fail) = reason;
    Student student(f, kSeries, [](size_t n, const std::string& item) {
      return n == 0 ? copied(item) : kEsc + "x";
    });
    run_random_series_copy(f.s, CopyPractice{CopyMode::copy, &store});
    bool said = false;
    for (int r = 1; r <= 30; ++r)
      said = said || f.p.row(r) == text_to_cp437("NO SE PUDO GUARDAR EL HISTORIAL: " + reason);
    EXPECT_TRUE(said);
    EXPECT_EQ(store.appends, 0);
    EXPECT_EQ(f.p.row(27).substr(9), "DIGITE UNA TECLA PARA VOLVER AL MENU");
  }
}

// A reason longer than a row is broken at blanks over the rows below, whole.
TEST(CopyDrills, ALongHistoryErrorIsWrappedNotCut) {
  DrillFixture f;
  MemoryHistoryStore store;
  const std::string folder = "/home/ana_maria_de_los_angeles/.local/share/kv37";
  store.fail = folder + "/copia.csv: No space left on device";
  Student student(f, kSeries, [](size_t n, const std::string& item) {
    return n == 0 ? copied(item) : kEsc + "x";
  });
  run_random_series_copy(f.s, CopyPractice{CopyMode::copy, &store});
  int first = 0;
  for (int r = 1; r <= 26 && first == 0; ++r)
    if (f.p.row(r).rfind("NO SE PUDO GUARDAR", 0) == 0) first = r;
  ASSERT_NE(first, 0);
  EXPECT_EQ(f.p.row(first), "NO SE PUDO GUARDAR EL HISTORIAL:");
  EXPECT_EQ(trimmed(f.p.row(first + 1)), folder + "/copia.csv: No space left on");
  EXPECT_EQ(trimmed(f.p.row(first + 2)), "device");
  EXPECT_EQ(f.p.row(27).substr(9), "DIGITE UNA TECLA PARA VOLVER AL MENU");
}

// A settings file may hold a dot of a tiny length: the drill then plays
// absurdly fast, but what it records is still a line the history reads.
TEST(CopyDrills, AnAbsurdSpeedIsNotRecorded) {
  {
    const float dot = 1e-4f;
    DrillFixture f;
    f.s.settings.dot_ticks = dot;
    f.s.settings.dash_ticks = 3 * dot;
    MemoryHistoryStore store;
    Student student(f, kSeries, [](size_t n, const std::string& item) {
      return n == 0 ? copied(item) : kEsc + "x";
    });
    run_random_series_copy(f.s, CopyPractice{CopyMode::copy, &store});
    const std::vector<HistoryRecord> records = parse_history(store.text);
    ASSERT_EQ(records.size(), 1u) << store.text;
    EXPECT_LE(records[0].wpm, kMaxHistoryWpm);
  }
}

// The callsign drill's own tones and speeds come back after Escape.
TEST(CopyDrills, CallsignVoicesAreRestored) {
  DrillFixture f;
  f.s.settings.vary_tone = 1;
  f.s.settings.vary_speed = 1;
  const float dot = f.s.settings.dot_ticks;
  Student student(f, kCallsigns, [](size_t n, const std::string& item) {
    return n < 3 ? copied(item) : kEsc + "x";
  });
  run_callsign_drill_copy(f.s, CopyPractice{CopyMode::copy, nullptr});
  EXPECT_EQ(student.items.size(), 4u);
  EXPECT_EQ(f.s.settings.tone_hz, 800);
  EXPECT_EQ(f.s.settings.dot_ticks, dot);
}

// Weak characters first: the five the history shows missed most in the
// chosen set come twice as often as each other letter; without the review
// they come as often as the rest.
TEST(CopyDrills, ReviewDrawsTheWeakCharactersTwiceAsOften) {
  const std::string history =
      "2026-12-01T18:00:00,A,15,100,61,61,0,\"K:12/20 Q:15/20 E:9/10 X:5/20 Y:5/20 Z:6/20 "
      "M:1/20 5:9/9\"\n";
  for (CopyMode mode : {CopyMode::review, CopyMode::copy}) {
    DrillFixture f;
    MemoryHistoryStore store;
    store.text = history;
    std::map<char, int> seen;
    Student student(f, kSeries, [&](size_t n, const std::string& item) {
      for (char c : item) ++seen[c];
      return n < 400 ? copied(item) : kEsc + "x";
    });
    run_random_series_copy(f.s, CopyPractice{mode, &store});
    const std::string weak = "EQKZX";  // highest rates first; of X and Y, equal, the lower code
    int weak_total = 0, other_total = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
      (weak.find(c) != std::string::npos ? weak_total : other_total) += seen[c];
    const double ratio = (weak_total / 5.0) / (other_total / 21.0);
    if (mode == CopyMode::review) {
      EXPECT_NEAR(ratio, 2.0, 0.3);
    } else {
      EXPECT_NEAR(ratio, 1.0, 0.2);
    }
    EXPECT_EQ(seen.count('5'), 0u) << "only the chosen set";
  }
}

}  // namespace
}  // namespace kv
