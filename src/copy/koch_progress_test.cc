#include "copy/koch_progress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "copy/progress_report.h"

namespace kv {
namespace {

const std::string kHeader = "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos\n";

// Without Koch sessions the report has nothing of the course.
TEST(KochProgress, NothingWithoutKochSessions) {
  EXPECT_EQ(koch_progress_text(""), "");
  EXPECT_EQ(koch_progress_text(kHeader + "2026-12-20T18:00:00,A,20,100,90,90,0,\"K:2/10\"\n"), "");
}

// The lesson of each session as a bar, one cell a lesson; the characters of
// the lesson the next session starts, each with its per cent right over the
// recent Koch sessions (a dash when not yet sent); those below 90 % worst
// first. Lines of the other drills stay out of it.
TEST(KochProgress, LessonChartCharacterAccuracyAndWhatHoldsBack) {
  const std::string text = kHeader +
                           "2026-12-20T18:00:00,koch-1,20,100,95,95,0,\"K:3/50 M:2/50\"\n"
                           "2026-12-21T18:00:00,A,20,100,50,50,0,\"U:50/100\"\n"
                           "2026-12-21T18:30:00,koch-2,20,100,80,80,0,\"K:2/30 M:8/30 U:10/40\"\n"
                           "2026-12-22T18:30:00,koch-2,20,120,110,92,0,\"K:0/40 M:2/40 U:8/40\"\n";
  EXPECT_EQ(koch_progress_text(text),
            "\nCurso Koch: 3 sesiones; la próxima empieza en la lección 3\n"
            "\nFecha y hora      Lección alcanzada                           Acierto  Enviados\n"
            "2026-12-20 18:00   1 █                                          95 %    100\n"
            "2026-12-21 18:30   2 ██                                         80 %    100\n"
            "2026-12-22 18:30   2 ██                                         92 %    120\n"
            "\nAcierto por carácter de la lección 3 en las últimas 3 sesiones:\n"
            "  K  96 %   M  90 %   U  78 %   R   —  \n"
            "\nLe frenan (menos del 90 %): U 78 %\n");
  // The whole report has it after the copy chart, every line within 80 columns.
  std::ostringstream out;
  print_progress(out, text);
  EXPECT_NE(out.str().find(progress_text(text) + koch_progress_text(text)), std::string::npos);
}

// Forty-one lessons and a count of millions fit in 80 columns; twenty sessions are drawn at most;
// with every character at 90 % or more nothing holds the student back; Ñ
// shows as itself.
TEST(KochProgress, LongCourse) {
  std::string text = kHeader;
  for (int i = 1; i <= 41; ++i)
    text += "2026-12-20T18:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00,koch-" +
            std::to_string(i) + (i < 41 ? ",25,100,95" : ",25,10000000,9500000") +
            ",95,0,\"K:0/20 \xC3\x91:1/10\"\n";
  const std::string report = koch_progress_text(text);
  EXPECT_NE(report.find("Las últimas 20:\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  K 100 %"), std::string::npos) << report;
  EXPECT_NE(report.find("   Ñ  90 %\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nNingún carácter por debajo del 90 %.\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("2026-12-20 18:21"), std::string::npos) << "only the last twenty";
  size_t pos = 0;
  while (pos < report.size()) {
    const size_t end = report.find('\n', pos);
    const std::string line = report.substr(pos, end - pos);
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
    pos = end + 1;
  }
  EXPECT_NE(report.find("41 █████████████████████████████████████████  95 %  10000000\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace kv
