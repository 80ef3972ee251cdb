#include "help/help_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> texts(const HelpLines& lines) {
  std::vector<std::string> out;
  for (const HelpLine* l = lines.first(); l != lines.tail(); l = l->next)
    out.emplace_back(l->text());
  return out;
}

std::vector<std::string> read_text(std::string_view bytes) {
  HelpLines lines;
  HelpTextReader reader(lines);
  reader.feed(bytes);
  reader.finish();
  return texts(lines);
}

TEST(HelpLinesTest, RecordsLinkBothWaysBetweenTheSentinels) {
  HelpLines lines;
  EXPECT_EQ(lines.first(), lines.tail());
  lines.append("one");
  lines.append("");
  lines.append("three");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.head()->next, lines.first());
  EXPECT_EQ(lines.first()->prev, lines.head());
  EXPECT_EQ(lines.last()->next, lines.tail());
  EXPECT_EQ(lines.tail()->prev, lines.last());
  std::vector<std::string> backwards;
  for (const HelpLine* l = lines.last(); l != lines.head(); l = l->prev)
    backwards.emplace_back(l->text());
  EXPECT_THAT(backwards, ElementsAre("three", "", "one"));
}

TEST(HelpLinesTest, TextSurvivesManyBlocksOfRecords) {
  HelpLines lines;
  for (int i = 0; i < 40000; ++i) lines.append(std::string(70, static_cast<char>('A' + i % 26)));
  int i = 0;
  for (const HelpLine* l = lines.first(); l != lines.tail(); l = l->next, ++i)
    ASSERT_EQ(l->text(), std::string(70, static_cast<char>('A' + i % 26))) << "line " << i;
  EXPECT_EQ(i, 40000);
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Lines end in LF, CR LF or a lone CR; Ctrl-Z ends the text; a final line break adds no
// line, but an empty text is one empty line.
TEST(HelpTextReaderTest, SplitsTheTextIntoLines) {
  const std::vector<SplitCase> cases = {
      {"empty file", "", {""}},
      {"no line end", "abc", {"abc"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"LF", "abc\ndef\n", {"abc", "def"}},
      {"mixed", "a\r\nb\nc", {"a", "b", "c"}},
      {"CR only", "abc\rdef\r", {"abc", "def"}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"only a line end", "\r\n", {""}},
      {"Ctrl-Z inside a line",
       std::string("abc\x1A"
                   "def\r\nghi"),
       {"abc"}},
      {"Ctrl-Z after a line end",
       std::string("abc\r\n\x1A"
                   "def\r\n"),
       {"abc"}},
      {"Ctrl-Z alone", "\x1A", {""}},
      {"empty line before Ctrl-Z", "a\r\n\r\n\x1A", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_THAT(read_text(c.bytes), ElementsAreArray(c.lines)) << c.name;
}

// A file arrives in chunks that split CR LF pairs and UTF-8 sequences.
TEST(HelpTextReaderTest, ChunkBoundariesChangeNothing) {
  const std::string text =
      "Señal\r\n\tTAB\rCR\r\n" + std::string(120, 'x') + "\r\nlast\x1Atrailing";
  const std::vector<std::string> whole = read_text(text);
  for (size_t chunk : {1u, 2u, 3u, 7u}) {
    HelpLines lines;
    HelpTextReader reader(lines);
    for (size_t at = 0; at < text.size(); at += chunk)
      if (!reader.feed(std::string_view(text).substr(at, chunk))) break;
    reader.finish();
    EXPECT_EQ(texts(lines), whole) << "chunks of " << chunk;
  }
  EXPECT_EQ(whole.size(), 5u);
}

TEST(HelpTextReaderTest, KeepsTheFirst78Characters) {
  const std::string hundred = std::string(78, 'a') + std::string(22, 'b');
  EXPECT_THAT(read_text(hundred + "\r\nnext"), ElementsAre(std::string(78, 'a'), "next"));
  // A CR LF far beyond the cut is skipped with the rest of the line.
  EXPECT_THAT(read_text(std::string(1000, 'z') + "\r\n"), ElementsAre(std::string(78, 'z')));
}

TEST(HelpTextReaderTest, ReadsUtf8AndCp437Lines) {
  // "Señal año" in UTF-8, then the same words in CP437.
  EXPECT_THAT(read_text("Se\xC3\xB1"
                        "al a\xC3\xB1o\r\nSe\xA4"
                        "al a\xA4o\r\n"),
              ElementsAre("Señal año"_cp437, "Señal año"_cp437));
  // 200 characters of two bytes each: cut to 78 characters, not to bytes,
  // and still read as UTF-8 though the line was cut inside a character.
  std::string long_utf8;
  for (int i = 0; i < 200; ++i) long_utf8 += "é";
  EXPECT_THAT(read_text(long_utf8), ElementsAre(std::string(78, U'é'_cp437)));
}

// As kv39's text sending reads a file: the byte-order mark an editor wrote
// is no character, and what CP437 has no place for is left out, not shown
// as "?".
TEST(HelpTextReaderTest, DropsTheByteOrderMarkAndWhatCp437Lacks) {
  EXPECT_THAT(read_text("\xEF\xBB\xBF"
                        "Ayuda\r\nSe\xC3\xB1"
                        "al \xD5\x9B\xE2\x82\xAC fin\r\n\xEF\xBB\xBF\r\n"),
              ElementsAre("Ayuda", "Señal  fin"_cp437, ""));
  std::string many;  // 100 characters CP437 lacks, then text: all of it kept
  for (int i = 0; i < 100; ++i) many += "\xD5\x9B";
  EXPECT_THAT(read_text(many + "abc"), ElementsAre("abc"));
  // Glyphs whose byte is a tab or a line end would be read as the control.
  EXPECT_THAT(read_text("a\xE2\x97\x8B\xE2\x97\x99\xE2\x99\xAA\xE2\x99\xA5z\t!"),
              ElementsAre("a\x03z     !"));
}

TEST(HelpTextReaderTest, ExpandsTabsInStoredLines) {
  EXPECT_THAT(read_text("A\tB\r\n"), ElementsAre("A       B"));
}

struct TabCase {
  std::string line;
  std::string expanded;
};

// Tab stops at positions 9, 17, 25...; a tab met at a multiple of 8 fills
// up to the following one, nine blanks in all.
TEST(ExpandTabsTest, FillsToTheNextStop) {
  const std::vector<TabCase> cases = {
      {"A\tB", "A" + std::string(7, ' ') + "B"},                                         // B at 9
      {"1234567\tX", "1234567" + std::string(9, ' ') + "X"},                             // X at 17
      {"\tX", std::string(8, ' ') + "X"},                                                // X at 9
      {"12345678\tX", "12345678" + std::string(8, ' ') + "X"},                           // X at 17
      {std::string(15, 'a') + "\tX", std::string(15, 'a') + std::string(9, ' ') + "X"},  // X at 25
      {"a\t\tb", "a" + std::string(7, ' ') + std::string(8, ' ') + "b"},
      {"no tabs", "no tabs"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_tabs(c.line), c.expanded) << c.line;
}

TEST(ExpandTabsTest, CutsTheResultTo78) {
  EXPECT_EQ(expand_tabs(std::string(20, '\t')), std::string(78, ' '));
  EXPECT_EQ(expand_tabs(std::string(70, 'a') + "\tXYZ" + std::string(10, 'q')),
            std::string(70, 'a') + "  XYZ" + std::string(3, 'q'));
}

}  // namespace
}  // namespace kv
