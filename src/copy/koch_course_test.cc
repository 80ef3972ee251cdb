#include "copy/koch_course.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "copy/koch_progress.h"
#include "testing/test_settings.h"

namespace kv {
namespace {

// A Koch line of the history as the drill writes it.
std::string koch_line(int lesson, int sent, int right, const std::string& counts = "",
                      const std::string& when = "2026-12-20T18:00:00") {
  HistoryRecord r;
  r.when = when;
  r.drill = 'A';
  r.lesson = lesson;
  r.wpm = 20;
  r.sent = sent;
  r.right = right;
  r.per_cent = per_cent(right, sent);
  std::string text = history_line(r);
  if (!counts.empty()) text.replace(text.size() - 2, 2, counts + "\"");
  return text + "\n";
}

// The course's order, then Ñ; lesson n holds the first n + 1 characters.
TEST(KochCourse, TheOrderAndWhatEachLessonHolds) {
  EXPECT_EQ(kKochOrder.size(), 42u);
  EXPECT_EQ(kKochLastLesson, 41);
  EXPECT_EQ(koch_chars(1), "KM");
  EXPECT_EQ(koch_new_char(1), 'M');
  EXPECT_EQ(koch_chars(2), "KMU");
  EXPECT_EQ(koch_new_char(2), 'U');
  EXPECT_EQ(koch_chars(10), "KMURESNAPTL");
  EXPECT_EQ(koch_chars(13), "KMURESNAPTLWI.");
  EXPECT_EQ(koch_chars(40), "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X");
  EXPECT_EQ(koch_new_char(41), '\xA5');
  EXPECT_EQ(koch_chars(41).size(), 42u);
  // Each character once.
  std::map<char, int> seen;
  for (char c : kKochOrder) ++seen[c];
  EXPECT_EQ(seen.size(), kKochOrder.size());
}

TEST(KochCourse, KvCopyValues) {
  struct {
    const char* value;
    bool koch;
    int lesson;
    bool notice;
  } const cases[] = {
      {"koch", true, 0, false},     {"KOCH", true, 0, false},
      {"Koch:1", true, 1, false},   {"koch:10", true, 10, false},
      {"koch:41", true, 41, false}, {"koch:0", true, 0, true},
      {"koch:42", true, 0, true},   {"koch:-3", true, 0, true},
      {"koch:", true, 0, true},     {"koch:5x", true, 0, true},
      {"koch: 5", true, 0, true},   {"koch:99999999999", true, 0, true},
      {"kochs", false, 0, false},   {" koch", false, 0, false},
      {"1", false, 0, false},       {"repaso", false, 0, false},
      {"", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    int lesson = -1;
    std::string notice = "old";
    EXPECT_EQ(parse_koch_value(c.value, lesson, notice), c.koch);
    EXPECT_EQ(lesson, c.lesson);
    EXPECT_EQ(!notice.empty(), c.notice) << notice;
  }
  int lesson = 0;
  std::string notice;
  parse_koch_value("koch:50", lesson, notice);
  EXPECT_EQ(
      notice,
      "KV_COPY=koch:50: la lecci\u00f3n va de 1 a 41; el curso Koch sigue donde lo dej\u00f3.");
}

// 90 % or better over at least 100 characters moves the student on; less
// of either keeps the lesson.
TEST(KochCourse, AdvancesAtNinetyPerCentOverAHundredCharacters) {
  struct {
    int sent, right;
    int next;
  } const cases[] = {
      {100, 90, 6},  {100, 100, 6}, {100, 89, 5}, {250, 225, 6}, {250, 224, 6},  // 89.6 % shows 90
      {250, 223, 5}, {99, 99, 5},   {95, 95, 5},  {0, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + " of " + std::to_string(c.sent));
    EXPECT_EQ(koch_current_lesson(parse_history(koch_line(5, c.sent, c.right))), c.next);
  }
  EXPECT_EQ(koch_current_lesson({}), 1);
  EXPECT_EQ(koch_current_lesson(parse_history(koch_line(41, 100, 100))), 41) << "the last lesson";
}

// Where the student is comes from the last Koch line that reads: lines of
// the other drills, damaged lines and a foreign text around it change nothing.
TEST(KochCourse, TheLessonIsReadBackFromTheLastKochLine) {
  const std::string text =
      "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos\n" +
      koch_line(3, 100, 95) + koch_line(4, 120, 100) +
      "2026-12-21T18:00:00,A,20,100,100,100,0,\"K:0/100\"\n"  // drill A outside the course
      "2026-12-21T18:05:00,D,20,100,100,100,0,\"\"\n"
      "2026-12-21T18:10:00,koch-9,20,100,100,100,0\n"       // a field short
      "2026-12-21T18:10:00,koch-x,20,100,100,100,0,\"\"\n"  // no lesson
      "2026-12-21T18:10:00,koch-0,20,100,100,100,0,\"\"\n"
      "2026-12-21T18:10:00,koch-7,20,100,101,100,0,\"\"\n"  // more right than sent
      "2026-12-21T18:10:00,KOCH-7,20,100,100,100,0,\"\"\n"
      "2026-12-21T18:10:00,koch--7,20,100,100,100,0,\"\"\n"
      "<html><body>no es un historial</body></html>\n"
      "\xff\xfe garbage\r\n";
  EXPECT_EQ(koch_current_lesson(parse_history(text)), 4) << "84 % of 120 keeps lesson 4";
  EXPECT_EQ(koch_current_lesson(parse_history(text + koch_line(4, 100, 92))), 5);
  // A lesson beyond the course, written by hand, is the last one, in the
  // report too.
  EXPECT_EQ(koch_current_lesson(parse_history(koch_line(77, 100, 100))), 41);
  EXPECT_NE(koch_progress_text(koch_line(77, 100, 50)).find("  41 █"), std::string::npos);
}

// The line names the lesson as koch-N and Ñ in UTF-8; both read back.
TEST(KochCourse, KochLinesReadBack) {
  HistoryRecord r;
  r.when = "2026-12-20T18:00:00";
  r.drill = 'A';
  r.lesson = 41;
  r.wpm = 20;
  r.sent = 10;
  r.right = 9;
  r.per_cent = 90;
  r.by_char = {{'K', {0, 5}}, {'\xA5', {1, 5}}};
  const std::string line = history_line(r);
  EXPECT_EQ(line, "2026-12-20T18:00:00,koch-41,20,10,9,90,0,\"\xC3\x91:1/5 K:0/5\"");
  const std::vector<HistoryRecord> back = parse_history(line + "\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], r);
  // A lone byte of Ñ, or Ñ in CP437, spoils the line as any other byte would.
  EXPECT_TRUE(parse_history("2026-12-20T18:00:00,koch-4,20,10,9,90,0,\"\xC3:1/5\"\n").empty());
  EXPECT_TRUE(parse_history("2026-12-20T18:00:00,koch-4,20,10,9,90,0,\"\xA5:1/5\"\n").empty());
}

// Drawn from the lesson only: the newest character about twice as often as
// each other one, the weak ones too; in lesson 1 K and M come evenly.
TEST(KochCourse, TheDrawWeighsTheNewestAndTheWeakCharacters) {
  struct {
    int lesson;
    std::string weak;
    std::map<char, int> weight;
  } const cases[] = {
      {1, "", {{'K', 1}, {'M', 1}}},
      {2, "", {{'K', 1}, {'M', 1}, {'U', 2}}},
      {5, "", {{'K', 1}, {'M', 1}, {'U', 1}, {'R', 1}, {'E', 1}, {'S', 2}}},
      {5, "RK", {{'K', 2}, {'M', 1}, {'U', 1}, {'R', 2}, {'E', 1}, {'S', 2}}},
      {5, "S", {{'K', 1}, {'M', 1}, {'U', 1}, {'R', 1}, {'E', 1}, {'S', 3}}},
  };
  constexpr int kDraws = 30000;
  for (const auto& c : cases) {
    SCOPED_TRACE("lesson " + std::to_string(c.lesson) + " weak " + c.weak);
    RandomGenerator rng;
    std::map<char, int> seen;
    for (int i = 0; i < kDraws; ++i) {
      rng.seed(static_cast<float>(i) * 0.055f);  // re-seeded from the clock as the drill is
      ++seen[koch_draw(c.lesson, c.weak, rng)];
    }
    int total_weight = 0;
    for (const auto& [ch, w] : c.weight) total_weight += w;
    EXPECT_EQ(seen.size(), c.weight.size()) << "only the lesson's characters";
    for (const auto& [ch, w] : c.weight) {
      const double expected = static_cast<double>(kDraws) * w / total_weight;
      EXPECT_NEAR(seen[ch], expected, 5 * std::sqrt(expected)) << ch;
    }
  }
}

// The weak characters are those of the lesson missed most over the recent
// Koch sessions; other drills' misses and characters outside the lesson do
// not count.
TEST(KochCourse, WeakCharactersComeFromRecentKochSessions) {
  std::string text;
  text += koch_line(4, 100, 90, "K:0/20 M:9/20 U:1/20 R:2/20 E:0/20");
  text += "2026-12-21T18:00:00,A,20,100,61,61,0,\"K:12/20 Q:15/20 E:9/10\"\n";
  text += koch_line(5, 100, 90, "K:0/20 M:1/20 U:0/20 R:2/20 E:0/20 S:7/20");
  text += koch_line(5, 100, 90, "K:0/20 M:0/20 U:0/20 R:0/20 E:0/20 S:0/20 Q:20/20");
  EXPECT_EQ(koch_weak_chars(parse_history(text), 5), "SMRU");
  EXPECT_EQ(koch_weak_chars(parse_history(text), 2), "MU");
  // Ten sessions back at most: the misses of M fall out.
  for (int i = 0; i < 9; ++i) text += koch_line(5, 100, 100, "K:0/20 R:1/20");
  EXPECT_EQ(koch_weak_chars(parse_history(text), 5), "R");
}

// Character speed from the dot; effective speed from the word PARIS with
// the configured pauses: the standard spacing adds up to the character
// speed, and the pauses of the docs give 18/10, 20/12 and 25/15.
TEST(KochCourse, CharacterAndEffectiveSpeeds) {
  struct {
    float wpm, char_pause, word_pause;
    double effective;
  } const cases[] = {
      {20, 3, 4, 20.0},
      {20, 3, 5, 20 * 50 / 51.0},
      {18, 9, 14, 10.0},
      {20, 8, 12, 20 * 50 / 83.0},
      {25, 8, 12, 25 * 50 / 83.0},
      {15, 0, 0, 15 * 50 / 31.0},
  };
  for (const auto& c : cases) {
    PracticeSettings s = testing::test_settings();
    dot_for_speed(s, c.wpm);
    s.char_pause = c.char_pause;
    s.word_pause = c.word_pause;
    EXPECT_NEAR(koch_char_wpm(s), c.wpm, 1e-3);
    EXPECT_NEAR(koch_effective_wpm(s), c.effective, 1e-3) << c.wpm << " " << c.char_pause;
  }
  EXPECT_EQ(std::lround(koch_effective_wpm([] {
              PracticeSettings s = testing::test_settings();
              dot_for_speed(s, 20);
              s.char_pause = 8;
              s.word_pause = 12;
              return s;
            }())),
            12);
  PracticeSettings zero = testing::test_settings();
  zero.dot_ticks = 0;
  EXPECT_EQ(koch_effective_wpm(zero), 0);
}

}  // namespace
}  // namespace kv
