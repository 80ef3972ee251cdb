#include "drills/koch_drill.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "copy/copy_history.h"
#include "copy/koch_course.h"
#include "copy/memory_history_store.h"
#include "drills/copy_round.h"
#include "drills/drill_testing.h"
#include "platform/cp437.h"

namespace kv {
namespace {

using testing::DrillFixture;
using testing::Listener;
using testing::RecordedTone;
using testing::seconds;

const std::string kEsc(1, kEscape);

// A student who hears the groups through the tone output and, after the
// fifth character of each, types what `answer` makes of it (group number,
// group heard). Everything heard is kept, the sounds after the summary too.
struct KochStudent {
  using Answer = std::function<std::string(size_t, const std::string&)>;

  KochStudent(DrillFixture& fixture, Answer a) : f(fixture), answer(std::move(a)) {
    f.p.tone.on_sound = [this](const RecordedTone& t) { hear(t); };
  }

  void hear(const RecordedTone& t) {
    const PracticeSettings& st = f.s.settings;
    if (!t.request.silent) {
      if (heard.empty() && pattern.empty() && groups.empty()) hint = f.p.row(kScoreRow);
      pattern += t.request.ticks > 2 * st.dot_ticks ? '-' : '.';
      return;
    }
    if (pattern.empty() || t.request.ticks != st.dot_ticks * st.char_pause) return;
    const std::string c = Listener::decode(pattern);
    pattern.clear();
    if (summary_up()) {
      after_summary += c;
      return;
    }
    heard += c;
    if (heard.size() < 5) return;
    groups.push_back(heard);
    heard.clear();
    for (char ch : groups.back()) ++seen[ch];
    scores.push_back(f.p.row(kScoreRow));
    f.p.keyboard.type(answer(groups.size() - 1, groups.back()));
  }

  bool summary_up() const { return f.p.row(3).find("RESUMEN DE LA COPIA") != std::string::npos; }

  DrillFixture& f;
  Answer answer;
  std::string heard, pattern, hint, after_summary;
  std::vector<std::string> groups;
  std::vector<std::string> scores;  // the score row as each group has sounded
  std::map<char, int> seen;
};

// Copies `right` groups right, then Escape; the key that ends the summary
// comes half a minute later, after anything the summary sounds.
KochStudent::Answer copy_then_escape(DrillFixture& f, size_t right, size_t wrong_chars = 0) {
  return [&f, right, wrong_chars](size_t n, const std::string& group) {
    if (n == right) {
      f.p.keyboard.press_at(f.p.clock.now() + seconds(30), "x");
      return kEsc;
    }
    std::string copy = group;
    if (n < wrong_chars) copy[0] = copy[0] == 'K' ? 'M' : 'K';
    return copy + " ";
  };
}

std::string summary_text(DrillFixture& f) {
  std::string out;
  for (int r = 1; r <= 30; ++r) out += f.p.row(r) + "\n";
  return out;
}

bool only_from(const std::map<char, int>& seen, std::string_view set) {
  for (const auto& [c, n] : seen)
    if (set.find(c) == set.npos) return false;
  return true;
}

// A fresh history starts at lesson 1: only K and M. A hundred characters
// copied right record koch-1, say the next lesson on the summary and sound
// its new character three times; the next session is lesson 2 and draws U.
// The score row and the summary give the character and effective speeds.
TEST(KochDrill, AFirstSessionCopiedRightMovesToLessonTwo) {
  DrillFixture f;
  f.s.settings.char_pause = 8;  // 20/12
  f.s.settings.word_pause = 12;
  MemoryHistoryStore store;
  const CopyPractice practice{CopyMode::koch, &store};
  KochDrill drill(practice);
  {
    KochStudent student(f, copy_then_escape(f, 20));
    drill.run(f.s);
    EXPECT_TRUE(f.p.keyboard.empty());
    ASSERT_EQ(student.groups.size(), 21u);
    EXPECT_TRUE(only_from(student.seen, "KM"));
    EXPECT_GT(student.seen['K'], 30);
    EXPECT_GT(student.seen['M'], 30);
    EXPECT_EQ(student.scores[20],
              "      COPIA> 100 DE 100 CARACTERES 100 % ■ 20 DE 20 GRUPOS ■ 20/12 PPM"_cp437);
    EXPECT_EQ(student.hint,
              "      COPIA> LECCION 1 ■ 20/12 PPM ■ <ENTER> O <ESPACIO> TERMINA LA COPIA"_cp437);
    const std::string text = summary_text(f);
    EXPECT_NE(text.find("RESUMEN DE LA COPIA - CURSO KOCH"), std::string::npos) << text;
    EXPECT_NE(text.find("         LECCION 1: KM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("         VELOCIDAD                20 PPM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("         VELOCIDAD EFECTIVA       12 PPM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("         Siguiente lección: 2, nuevo carácter U\n"_cp437),
              std::string::npos)
        << text;
    EXPECT_EQ(student.after_summary, "UUU");
    const std::vector<HistoryRecord> records = parse_history(store.text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lesson, 1);
    EXPECT_EQ(records[0].sent, 100);
    EXPECT_EQ(records[0].right, 100);
    EXPECT_NE(store.text.find(",koch-1,20,100,100,100,0,\""), std::string::npos) << store.text;
  }
  {
    std::string score;
    KochStudent student(f, [&](size_t n, const std::string& group) {
      if (n == 1) score = f.p.row(kScoreRow);
      return n < 30 ? group + " " : kEsc + "x";
    });
    drill.run(f.s);
    EXPECT_EQ(student.hint.substr(0, 29), "      COPIA> LECCION 2 ■ 20/1"_cp437);
    EXPECT_EQ(score, "      COPIA> 5 DE 5 CARACTERES 100 % ■ 1 DE 1 GRUPOS ■ 20/12 PPM"_cp437);
    EXPECT_TRUE(only_from(student.seen, "KMU"));
    // U twice as often as each of the others: about 75, 37 and 37 of 150.
    EXPECT_GT(student.seen['U'], 50);
    EXPECT_GT(student.seen['U'], student.seen['K'] * 3 / 2);
    EXPECT_GT(student.seen['U'], student.seen['M'] * 3 / 2);
    EXPECT_EQ(parse_history(store.text).back().lesson, 2);
  }
}

// Below 90 %, or under a hundred characters, the lesson stays and nothing
// new is sounded; 90 % as shown passes.
TEST(KochDrill, TheLessonStaysBelowTheMark) {
  struct {
    size_t groups, wrong;
    const char* result;
    int next;
  } const cases[] = {
      {20, 10, "Siguiente lección: 5, nuevo carácter S", 5},
      {20, 11, "La lección 4 sigue: hace falta el 90 % (hubo 89 %)", 4},
      {19, 0, "La lección 4 sigue: hacen falta 100 caracteres (hubo 95)", 4},
      {0, 0, "La lección 4 sigue: hacen falta 100 caracteres (hubo 0)", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    DrillFixture f;
    MemoryHistoryStore store;
    store.text = "2026-12-20T18:00:00,koch-3,20,100,95,95,0,\"\"\n";
    const CopyPractice practice{CopyMode::koch, &store};
    KochDrill drill(practice);
    KochStudent student(f, copy_then_escape(f, c.groups, c.wrong));
    drill.run(f.s);
    EXPECT_TRUE(only_from(student.seen, "KMURE"));
    EXPECT_NE(summary_text(f).find("         " + utf8_to_cp437(c.result) + "\n"), std::string::npos)
        << summary_text(f);
    EXPECT_EQ(student.after_summary, c.next == 5 ? "SSS" : "");
    const auto records = parse_history(store.text);
    EXPECT_EQ(records.size(), c.groups > 0 ? 2u : 1u)
        << "a session without a group is not recorded";
    EXPECT_EQ(koch_current_lesson(records), c.next);
  }
}

// KV_COPY=koch:N: lesson N, whatever the history says, until a session of
// it is recorded; then the course goes on from there.
TEST(KochDrill, AnAskedLessonHoldsUntilASessionOfItIsRecorded) {
  DrillFixture f;
  MemoryHistoryStore store;
  store.text = "2026-12-20T18:00:00,koch-3,20,100,95,95,0,\"\"\n";
  const CopyPractice practice{.mode = CopyMode::koch, .history = &store, .koch_lesson = 10};
  KochDrill drill(practice);
  {
    KochStudent student(f, [](size_t, const std::string&) { return kEsc + "x"; });
    drill.run(f.s);
    EXPECT_EQ(student.hint.substr(0, 23), "      COPIA> LECCION 10");
    EXPECT_EQ(parse_history(store.text).size(), 1u);
  }
  {
    KochStudent student(f, copy_then_escape(f, 40));
    drill.run(f.s);
    EXPECT_EQ(student.hint.substr(0, 23), "      COPIA> LECCION 10");
    EXPECT_TRUE(only_from(student.seen, "KMURESNAPTL"));
    EXPECT_EQ(student.seen.size(), 11u);
    EXPECT_EQ(student.after_summary, "WWW");
    EXPECT_EQ(parse_history(store.text).back().lesson, 10);
  }
  {
    KochStudent student(f, [](size_t, const std::string&) { return kEsc + "x"; });
    drill.run(f.s);
    EXPECT_EQ(student.hint.substr(0, 23), "      COPIA> LECCION 11");
  }
}

// An unwritable history keeps the course going while the program runs.
TEST(KochDrill, AnUnwritableHistoryLosesNoLesson) {
  DrillFixture f;
  MemoryHistoryStore store;
  store.fail = "/datos/kv37: Permission denied";
  KochDrill drill(CopyPractice{CopyMode::koch, &store});
  {
    KochStudent student(f, copy_then_escape(f, 20));
    drill.run(f.s);
    EXPECT_EQ(student.after_summary, "UUU");
    const std::string text = summary_text(f);
    EXPECT_NE(text.find("Siguiente lección: 2"_cp437), std::string::npos) << text;
    EXPECT_NE(text.find("\nNO SE PUDO GUARDAR EL HISTORIAL: /datos/kv37: Permission denied\n"),
              std::string::npos)
        << text;
  }
  KochStudent student(f, [](size_t, const std::string&) { return kEsc + "x"; });
  drill.run(f.s);
  EXPECT_EQ(student.hint.substr(0, 22), "      COPIA> LECCION 2");
}

// The characters the recent Koch sessions show missed most come about twice
// as often as the others (U, the newest, too).
TEST(KochDrill, WeakCharactersAreDrawnMoreOften) {
  DrillFixture f;
  MemoryHistoryStore store;
  store.text = "2026-12-20T18:00:00,koch-2,20,100,80,80,0,\"K:15/40 M:0/40 U:5/20\"\n";
  const CopyPractice practice{CopyMode::koch, &store};
  KochDrill drill(practice);
  KochStudent student(f,
                      [](size_t n, const std::string& g) { return n < 80 ? g + " " : kEsc + "x"; });
  drill.run(f.s);
  // Weights K 2, M 1, U 3 (newest and weak): about 135, 68 and 203 of 405.
  EXPECT_TRUE(only_from(student.seen, "KMU"));
  EXPECT_GT(student.seen['K'], student.seen['M'] * 3 / 2);
  EXPECT_GT(student.seen['U'], student.seen['K'] * 5 / 4);
}

// A key while the new character sounds ends the summary at once.
TEST(KochDrill, AKeyCutsTheNewCharacterShort) {
  DrillFixture f;
  MemoryHistoryStore store;
  KochDrill drill(CopyPractice{CopyMode::koch, &store});
  KochStudent student(f,
                      [](size_t n, const std::string& g) { return n < 20 ? g + " " : kEsc + "x"; });
  drill.run(f.s);
  EXPECT_TRUE(f.p.keyboard.empty());
  EXPECT_EQ(student.after_summary, "");
  EXPECT_EQ(parse_history(store.text).back().lesson, 1);
  EXPECT_EQ(koch_current_lesson(parse_history(store.text)), 2);
}

// The score row keeps to its 79 columns, speeds and all, in a session of
// hours.
TEST(KochDrill, TheScoreRowFitsInLongSessions) {
  DrillFixture f;
  f.s.settings.page_pause = 1;
  MemoryHistoryStore store;
  KochDrill drill(CopyPractice{CopyMode::koch, &store});
  KochStudent student(
      f, [](size_t n, const std::string& g) { return n < 2100 ? g + " " : kEsc + "x"; });
  drill.run(f.s);
  ASSERT_EQ(student.scores.size(), 2101u);
  EXPECT_EQ(student.scores[1000],
            "      COPIA> 5000 DE 5000 CARACTERES 100 % ■ 1000 DE 1000 GRUPOS ■ 20/20 PPM"_cp437);
  EXPECT_EQ(student.scores[2100],
            "      COPIA> 10500 DE 10500 CARACTERES 100 % ■ 2100 DE 2100 GRUPOS ■ 20/20 PPM"_cp437);
  for (const std::string& row : student.scores) ASSERT_LE(row.size(), 79u) << row;
}

}  // namespace
}  // namespace kv
