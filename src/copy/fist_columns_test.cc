/*
 * Checks echo practice from the history line to the printed report. Literal CSV lines go through
 * parse_history, are compared as records and are written out again, so reader and writer are held
 * to the same text. Copy lines stand beside echo lines to show that the added columns do not
 * disturb them. The last tests cover the report's fist section and the KV_COPY value that selects
 * echo practice.
 */
#include "copy/fist_columns.h"

#include <gtest/gtest.h>

#include "copy/copy_history.h"
#include "copy/copy_practice.h"
#include "copy/progress_report.h"

namespace kv {
namespace {

const std::string kCopyLine = "2026-12-01T18:00:00,A,15,100,61,61,0,\"K:12/20 Q:15/20\"";
const std::string kEchoLine =
    "2026-12-05T18:00:00,eco-A,18,50,45,90,0,\"Q:3/5 Y:2/5\",18,62,190,3.1,1.0,3.2,,14,9,15,20,,"
    "\"Q:25 Y:21\"";

// An echo session's line: its drill named eco-A, the fist in thirteen
// columns after the copy's, a figure not measured left empty; read back whole.
TEST(EchoHistory, TheFistGoesAfterTheCopysColumnsAndReadsBack) {
  const std::vector<HistoryRecord> back = parse_history(kEchoLine);
  ASSERT_EQ(back.size(), 1u);
  const HistoryRecord& r = back[0];
  EXPECT_TRUE(r.echo);
  EXPECT_EQ(r.drill, 'A');
  EXPECT_EQ(r.wpm, 18);
  ASSERT_TRUE(r.fist.has_value());
  // Ratios and gaps are in tenths, so 3.1 is expected as 31 and 1.0 as 10.
  FistColumns expected{.wpm = 18,
                       .dot_ms = 62,
                       .dash_ms = 190,
                       .dash_dot_x10 = 31,
                       .element_gap_x10 = 10,
                       .char_gap_x10 = 32,
                       .word_gap_x10 = kNotMeasured,
                       .dot_cv = 14,
                       .dash_cv = 9,
                       .element_cv = 15,
                       .char_cv = 20,
                       .word_cv = kNotMeasured,
                       .worst = "Q:25 Y:21"};
  EXPECT_EQ(*r.fist, expected);
  // Writing the parsed record must give the same bytes, empty fields and quotes included.
  EXPECT_EQ(history_line(r), kEchoLine);
  // Only dots, dashes and element gaps count: 14, 9 and 15 average 12.67, rounded to 13; the
  // character spread of 20 stays out.
  EXPECT_EQ(r.fist->spread(), 13);
}

// Lines written before echo practice read as they did, beside echo lines.
TEST(EchoHistory, CopyLinesStayAsTheyWere) {
  const std::vector<HistoryRecord> back = parse_history(kCopyLine + "\n" + kEchoLine + "\n");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FALSE(back[0].echo);
  EXPECT_FALSE(back[0].fist.has_value());
  EXPECT_EQ(history_line(back[0]), kCopyLine);
}

TEST(EchoHistory, ALineWhoseFistDoesNotReadIsSkipped) {
  // The eight copy columns with a closing comma, so each string below starts at the first fist
  // column.
  const std::string head = "2026-12-05T18:00:00,eco-A,18,50,45,90,0,\"Q:3/5\",";
  // In the first entry the final comma opens an empty twelfth field, leaving the list of worst
  // characters missing.
  const char* const bad[] = {
      "18,62,190,3.1,1.0,3.2,,14,9,15,20,",             // a column short
      "18,62,190,3.15,1.0,3.2,,14,9,15,20,,\"\"",       // two decimals
      "18,62,190,3,1.0,3.2,,14,9,15,20,,\"\"",          // no decimal
      ",62,190,3.1,1.0,3.2,,14,9,15,20,,\"\"",          // no speed
      "18,-62,190,3.1,1.0,3.2,,14,9,15,20,,\"\"",       // negative
      "18,62,190,3.1,1.0,3.2,,14,9,15,20,,\"Q25\"",     // the worst list
      "18,62,190,3.1,1.0,3.2,,14,9,15,20,,\"\x01:2\"",  // a control byte
  };
  for (const char* fist : bad) EXPECT_TRUE(parse_history(head + fist).empty()) << fist;
  EXPECT_TRUE(parse_history("2026-12-05T18:00:00,eco-,18,50,45,90,0,\"\"").empty());
  EXPECT_TRUE(parse_history("2026-12-05T18:00:00,eco-AB,18,50,45,90,0,\"\"").empty());
  // The same head with a readable fist is accepted, so the refusals above come from the fist; an
  // empty list of worst characters is allowed.
  EXPECT_EQ(parse_history(head + "18,62,190,3.1,1.0,3.2,,14,9,15,20,,\"\"").size(), 1u);
}

// `kv37 --progreso`: echo sessions among the copy's bars (marked e), then
// the fist of each with sparklines of speed sent, dash:dot and spread.
TEST(EchoHistory, TheProgressReportChartsTheFist) {
  // The second echo session was copied at 20 but keyed at 21, so the fist table shows which speed
  // it takes. Its spreads of 10, 8 and 12 average 10.
  const std::string text =
      kCopyLine + "\n" + kEchoLine + "\n" +
      "2026-12-06T18:00:00,eco-P,20,60,57,95,0,\"A:1/9\",21,57,165,2.9,1.1,3.0,7.4,10,8,12,15,30,"
      "\"\"\n";
  const std::string report = progress_text(text);
  EXPECT_NE(report.find("2026-12-05 18:00 eA  18 "), std::string::npos) << report;
  EXPECT_NE(report.find("2026-12-01 18:00  A  15 "), std::string::npos) << report;
  const std::string fist = report.substr(report.find("Manipulaci\u00f3n"));
  // Each sparkline runs from the older session to the newer, scaled between its own lowest and
  // highest: speed rises from 18 to 21, while the ratio falls from 3.1 to 2.9 and the spread from
  // 13 to 10.
  EXPECT_EQ(fist.substr(0, fist.find("\nCaracteres")),
            "Manipulaci\u00f3n (pr\u00e1ctica de eco), huecos en puntos:\n"
            "Fecha y hora      Ej PPM  Punto   Raya  R:P Elem Car. Pal. Disp.\n"
            "2026-12-05 18:00 eA  18  62 ms 190 ms  3.1  1.0  3.2    -  13 %\n"
            "2026-12-06 18:00 eP  21  57 ms 165 ms  2.9  1.1  3.0  7.4  10 %\n"
            "\n"
            "Velocidad manipulada (PPM)  \u2581\u2588  de 18 a 21\n"
            "Raya:punto                  \u2588\u2581  de 2.9 a 3.1\n"
            "Dispersi\u00f3n (%)              \u2588\u2581  de 10 a 13\n");
  // A history with no echo session gets no fist section at all.
  EXPECT_EQ(progress_text(kCopyLine).find("Manipulaci"), std::string::npos);
}

TEST(EchoHistory, KvCopyEcoAsksForEchoPractice) {
  for (const char* value : {"eco", "ECO", "Eco"}) {
    CopyMode mode = CopyMode::off;
    EXPECT_TRUE(parse_copy_mode(value, mode)) << value;
    EXPECT_EQ(mode, CopyMode::echo) << value;
  }
  // Starts as copy, so finding off afterwards proves that the refusal itself reset the mode.
  CopyMode mode = CopyMode::copy;
  EXPECT_FALSE(parse_copy_mode("eco ", mode));
  EXPECT_EQ(mode, CopyMode::off);
}

}  // namespace
}  // namespace kv
