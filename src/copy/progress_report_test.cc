#include "copy/progress_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "copy/copy_history.h"
#include "copy/review.h"
#include "core/random_generator.h"

namespace kv {
namespace {

const std::string kFixture =
    "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos\n"
    "2026-12-01T18:00:00,A,15,100,61,61,0,\"K:12/20 Q:15/20 R:2/20 X:5/20 Y:5/20\"\n"
    "2026-12-02T18:30:12,D,18,80,60,75,2,\"/:3/6 Q:5/10 Z:2/4 1:0/8\"\n"
    "this line was typed by hand\n"
    "2026-12-03T19:02:44,P,20,120,107,89,1,\"Q:1/10 ,:1/1 H:2/30\"\n"
    "2026-12-04T07:15:00,A,22,50,50,100,0,\"A:0/25 B:0/25\"\n";

// The report of a fixture history, whole: a bar a session, both sparklines
// and the characters with the highest miss rates.
TEST(ProgressReport, ChartsEachSessionAndTheWeakestCharacters) {
  std::ostringstream out;
  EXPECT_EQ(print_progress(out, kFixture), 0);
  EXPECT_EQ(out.str(),
            "Progreso de la copia: 4 sesiones, del 2026-12-01 al 2026-12-04\n"
            "\n"
            "Fecha y hora      Ej PPM Acierto\n"
            "2026-12-01 18:00  A  15 ████████████████████████▍                 61 %\n"
            "2026-12-02 18:30  D  18 ██████████████████████████████            75 %\n"
            "2026-12-03 19:02  P  20 ███████████████████████████████████▋      89 %\n"
            "2026-12-04 07:15  A  22 ████████████████████████████████████████ 100 %\n"
            "\n"
            "Velocidad (PPM)  ▁▄▆█  de 15 a 22\n"
            "Acierto (%)      ▁▃▆█  de 61 a 100\n"
            "\n"
            "Caracteres más fallados en las últimas 4 sesiones:\n"
            "  ,  100 %  (1 de 1)\n"
            "  K   60 %  (12 de 20)\n"
            "  Q   53 %  (21 de 40)\n"
            "  /   50 %  (3 de 6)\n"
            "  Z   50 %  (2 de 4)\n");
}

TEST(ProgressReport, SaysPlainlyWhenThereIsNoHistory) {
  const std::string none =
      "Todavía no hay historial de copia.\n"
      "Practique con KV_COPY=1 (opciones A, D y P de kv37): cada práctica se anota.\n";
  EXPECT_EQ(progress_text(""), none);
  EXPECT_EQ(progress_text("fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos\n"),
            none);
  EXPECT_EQ(progress_text("\x01\x02 no es un historial\n"), none);
}

// Many sessions: the last ones are drawn, every line within 80 columns.
TEST(ProgressReport, DrawsTheLastSessionsWithinEightyColumns) {
  std::string text;
  for (int day = 1; day <= 30; ++day) {
    HistoryRecord r;
    r.when = "2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T20:00:00";
    r.drill = 'A';
    r.wpm = 10 + day;
    r.sent = 100;
    r.right = r.per_cent = 70 + day % 30;
    r.by_char = {{'Q', {day <= 20 ? 1 : 0, 10}}};
    text += history_line(r) + "\n";
  }
  const std::string report = progress_text(text);
  EXPECT_NE(report.find("30 sesiones, del 2026-11-01 al 2026-11-30\nLas últimas 20:\n"),
            std::string::npos);
  EXPECT_EQ(report.find("2026-11-10 "), std::string::npos);
  EXPECT_NE(report.find("2026-11-11 20:00  A  21"), std::string::npos);
  EXPECT_NE(report.find("Ningún"), std::string::npos) << "the last 10 days have no misses";
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
    EXPECT_LE(columns, 80u) << line;
  }
}

// Lines with numbers out of sense are left out like damaged ones: the report
// and the review see only the sound sessions. The two files are what a
// fuzzer found crashing the report and overflowing the sums.
TEST(ProgressReport, NumbersOutOfSenseAreLeftOut) {
  const std::string huge =
      "2026-12-05T18:00:00,A,1500000000,100,61,61,0,\"B:2000000000/2000000000\"\n"
      "2026-12-06T18:00:00,A,2147483647,100,61,61,0,\"K:1/20\"\n"
      "2026-12-07T18:00:00,A,20,100,61,61,0,\"B:2000000000/2000000000 "
      "B:2000000000/2000000000\"\n";
  EXPECT_EQ(progress_text(kFixture + huge), progress_text(kFixture));
  EXPECT_EQ(review_chars(kFixture + huge, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "KQZXY");

  const char* source = std::getenv("KV_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "KV_SOURCE_DIR is not set";
  for (const char* name : {"crash-0ddf679bb8b41f278e7f1a82e439de33a76be666",
                           "crash-ab6e730d966c01b69deb79b275e3fd9a1b366bbf"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(source) + "/fuzz/corpus/copy_history_fuzz/" + name,
                     std::ios::binary);
    ASSERT_TRUE(in) << "the fuzz seed is missing";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream report(progress_text(text));
    for (std::string line; std::getline(report, line);) {
      size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
      EXPECT_EQ(line.find("150000"), std::string::npos) << line;
    }
    EXPECT_LE(review_chars(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ").size(), kReviewChars);
  }
}

// Weak characters first: the worst five of the drill's set, and a draw that
// brings each of them twice as often as any other character.
TEST(Review, PicksTheWorstOfTheSetAndDoublesTheirShare) {
  EXPECT_EQ(review_chars(kFixture, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "KQZXY");
  EXPECT_EQ(review_chars(kFixture, "0123456789"), "");
  EXPECT_EQ(review_chars(kFixture, ",-./=?"), ",/");
  EXPECT_EQ(review_chars("", "ABC"), "");

  RandomGenerator rng;
  const uint32_t before = rng.state();
  EXPECT_EQ(review_code('A', "", 26, rng), 'A');
  EXPECT_EQ(rng.state(), before) << "no weak characters: no extra draw";

  // Codes drawn evenly from A..Z, then passed through the review draw.
  const std::string weak = "QZ";
  std::map<int, int> seen;
  const int draws = 28000;
  for (int i = 0; i < draws; ++i) ++seen[review_code(rng.uniform('A', 'Z'), weak, 26, rng)];
  // Expected: 2/28 of the draws for Q and Z, 1/28 for the others.
  for (int c = 'A'; c <= 'Z'; ++c) {
    const double share = seen[c] * 28.0 / draws;
    const double expected = weak.find(static_cast<char>(c)) != std::string::npos ? 2.0 : 1.0;
    EXPECT_NEAR(share, expected, 0.15) << static_cast<char>(c);
  }
}

}  // namespace
}  // namespace kv
