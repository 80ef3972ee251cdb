#include "transmit/text_file_sending.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "testing/fake_files.h"
#include "transmit/transmit_testing.h"

namespace kv {
namespace {

using testing::FakeFolder;
using testing::ms;
using testing::TransmitFixture;

struct TextSending : TransmitFixture {
  TextSending() { s.folder = dir.path(); }
  // Writes `bytes` as CQ.TXT, types `typed` at the prompt and sends; Enter
  // answers the end prompt a minute later.
  void send(const std::string& bytes, const std::string& typed = "CQ.TXT") {
    dir.write("CQ.TXT", bytes);
    p.keyboard.type(typed + enter());
    if (!end_key_set) p.keyboard.press_at(testing::seconds(60), enter());
    send_text_file(s);
  }
  bool end_key_set = false;
  bool end_prompt_shown() const {
    return p.row(60) == std::string(25, ' ') + "DIGITAR UNA TECLA PARA SEGUIR";
  }
  FakeFolder dir{p.files};
};

TEST_F(TextSending, LinesAreEchoedOnTheirRowsWithTheStatusLineAndTheEndPrompt) {
  p.keyboard.press_at(testing::seconds(60), "X");
  end_key_set = true;
  send("CQ CQ\r\nDE Q0XYZ\r\n");
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x60);
  EXPECT_EQ(p.row(1), "CQ CQ");
  EXPECT_EQ(p.row(2), "DE Q0XYZ");
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.screen().text_at(58, 1, 17), "Velocidad> 20 WPM");
  EXPECT_EQ(p.screen().at(58, 1).fg, 6);
  EXPECT_EQ(p.screen().at(1, 1).fg, 2);
  EXPECT_TRUE(end_prompt_shown());
  EXPECT_EQ(p.screen().at(60, 26).fg, 11);
  // The key that ended the wait is left for the menu.
  EXPECT_EQ(p.console.poll_key(), "X");
}

TEST_F(TextSending, BlanksGiveWordGapsAndLineBreaksNone) {
  send("E  T\nI\n");
  EXPECT_EQ(p.row(1), "E  T");
  EXPECT_EQ(keyed(), ". //- .. ");
}

struct CharCase {
  const char* name;
  std::string bytes;
  std::string echo;
  std::string keyed;
};

class TextCharacters : public TextSending, public ::testing::WithParamInterface<CharCase> {};

TEST_P(TextCharacters, UpperCaseAccentMapAndSkippedCharacters) {
  const CharCase& c = GetParam();
  send(c.bytes);
  EXPECT_EQ(p.row(1), c.echo);
  EXPECT_EQ(keyed(), c.keyed);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TextCharacters,
    ::testing::Values(
        CharCase{"CancionInCp437", "canción\r\n"_cp437, "CANCION", "-.-. .- -. -.-. .. --- -. "},
        CharCase{"CancionInUtf8", "canción\n", "CANCION", "-.-. .- -. -.-. .. --- -. "},
        CharCase{"AccentMap", "íúñáéÑ"_cp437, "IUÑáéÑ"_cp437, ".. ..- --.-- .-.- ..-.. --.-- "},
        CharCase{"TabNeitherSentNorEchoed", "A\tB\n", "AB", ".- -... "},
        CharCase{"FunctionKeyLettersBecomeUpperCase", "rstu", "RSTU", ".-. ... - ..- "},
        CharCase{"ProsignsOnlyFromTheirSigns",
                 "!$%=", "[AR] [KN] [SK]  =", ".-.-. -.--. ...-.- -...- "}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(TextSending, The57thLineStartsAFreshPage) {
  std::string text;
  for (int i = 1; i <= 57; ++i) text += (i == 57 ? "T" : "E") + std::string("\r\n");
  send(text);
  EXPECT_EQ(p.row(1), "T");
  EXPECT_EQ(p.row(2), "");
  EXPECT_EQ(p.row(56), "");
  EXPECT_EQ(p.screen().text_at(58, 1, 17), "Velocidad> 20 WPM");
  EXPECT_EQ(p.row(59), std::string(80, U'─'_cp437));
}

// Each file line starts on its own row: what a long line spilled onto the
// rows below is overwritten by the lines that follow, and the page turns
// at the 57th line, however long the lines before it were.
TEST_F(TextSending, EachLineStartsOnItsOwnRowOverWhatALongLineSpilled) {
  send(std::string(90, 'E') + "\nT\n");
  EXPECT_EQ(p.row(1), std::string(80, 'E'));
  EXPECT_EQ(p.row(2), "T" + std::string(9, 'E'));
  EXPECT_EQ(p.row(3), "");
}

// A file of `lines` lines "L1", "L2"... whose third is 204 E's.
std::string long_third_line(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += (i == 3 ? std::string(204, 'E') : "L" + std::to_string(i)) + "\n";
  return text;
}

TEST_F(TextSending, TheLinesAfterALongLineOverwriteItsSpill) {
  p.keyboard.press_at(testing::seconds(3600), enter());
  end_key_set = true;
  send(long_third_line(56));
  EXPECT_EQ(p.row(3), std::string(80, 'E'));
  EXPECT_EQ(p.row(4), "L4" + std::string(78, 'E'));
  EXPECT_EQ(p.row(5), "L5" + std::string(42, 'E'));
  EXPECT_EQ(p.row(6), "L6");
  EXPECT_EQ(p.row(56), "L56");
}

TEST_F(TextSending, ALongLineDoesNotTurnThePageEarly) {
  p.keyboard.press_at(testing::seconds(3600), enter());
  end_key_set = true;
  send(long_third_line(61));
  EXPECT_EQ(p.row(1), "L57");
  EXPECT_EQ(p.row(5), "L61");
  EXPECT_EQ(p.row(6), "");
  EXPECT_EQ(p.row(59), std::string(80, U'─'_cp437));
}

TEST_F(TextSending, LongLineReachingTheStatusRowsGoesOnOnAFreshPage) {
  std::string text;
  for (int i = 1; i <= 55; ++i) text += "E\n";
  text += std::string(170, 'E') + "\nT\n";
  send(text);
  EXPECT_EQ(p.row(56), "");
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.row(1), std::string(80, 'E'));
  EXPECT_EQ(p.row(2), "T" + std::string(9, 'E'));
  EXPECT_EQ(p.row(3), "");
}

// An echo wider than one letter ("=" for a line's end in the file's text,
// a prosign) that no longer fits on the last text row never goes on into
// the status rows: the text goes on on a fresh page.
TEST_F(TextSending, AnEchoThatWouldWrapIntoTheStatusRowsStartsAFreshPage) {
  std::string text;
  for (int i = 1; i <= 55; ++i) text += "E\n";
  bool status_kept = true;
  p.tone.on_sound = [&](const testing::RecordedTone&) {
    status_kept = status_kept && p.row(57) == std::string(80, U'─'_cp437);
  };
  send(text + std::string(78, 'E') + "!E\n");
  EXPECT_TRUE(status_kept);
  EXPECT_EQ(p.row(56), "");
  EXPECT_EQ(p.row(1), "[AR] E");
}

TEST_F(TextSending, EscapeReturnsAtOnceWithoutTheEndPrompt) {
  p.keyboard.press_at(ms(100), esc());  // while the first letter sounds
  end_key_set = true;
  send("CQ CQ CQ\r\n");
  EXPECT_EQ(keyed(), "-|");  // cut as the dash ends
  EXPECT_EQ(p.row(1), "C");
  EXPECT_FALSE(end_prompt_shown());
  EXPECT_EQ(p.console.poll_key(), "");
}

TEST_F(TextSending, OtherKeysDuringSendingAreDropped) {
  p.keyboard.press_at(ms(100), "S");  // taken before the third letter
  send("EEEE\n");
  EXPECT_EQ(keyed(), ". . . . ");
  EXPECT_EQ(p.console.poll_key(), std::string(1, kEnter));
}

TEST_F(TextSending, NameTypedWithLeadingBlanksInLowerCase) {
  send("E\n", "   cq.txt");
  EXPECT_EQ(keyed(), ". ");
}

// Files that are not quite text are sent as far as they are text: bytes
// outside the table are neither keyed nor echoed, and every line end counts.
class OddTextFiles : public TextSending, public ::testing::WithParamInterface<CharCase> {};

TEST_P(OddTextFiles, SentAsFarAsTheyAreText) {
  const CharCase& c = GetParam();
  send(c.bytes);
  EXPECT_EQ(p.row(1) + "|" + p.row(2), c.echo);
  EXPECT_EQ(keyed(), c.keyed);
  EXPECT_TRUE(end_prompt_shown());
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddTextFiles,
    ::testing::Values(CharCase{"NulBytes", std::string("E\0T\r\n\0", 6), "ET|", ". - "},
                      CharCase{"CrOnlyLines", "E\rT\r", "E|T", ". - "},
                      CharCase{"InvalidUtf8KeptAsCp437", "E\xC3T\xFF\n\xC3", "ET|", ". - "}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A file of nothing CP437 can show (a byte-order mark, an Armenian letter)
// reads as one empty line: the sending screen is whole, status rows and all.
class NoTextFiles : public TextSending, public ::testing::WithParamInterface<std::string> {};

TEST_P(NoTextFiles, ShowTheStatusRowsAndTheEndPrompt) {
  send(GetParam());
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
  EXPECT_EQ(keyed(), "");
  EXPECT_TRUE(end_prompt_shown());
}

INSTANTIATE_TEST_SUITE_P(Files, NoTextFiles, ::testing::Values("\xEF\xBB\xBF", "\xD5\x9B"));

TEST_F(TextSending, BinaryFileIsSentToItsEndWithinTheTextRows) {
  std::string bytes;
  for (int round = 0; round < 8; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  p.keyboard.press_at(testing::seconds(3600), enter());
  end_key_set = true;
  send(bytes);
  EXPECT_FALSE(audible().empty());
  EXPECT_TRUE(end_prompt_shown());
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.screen().text_at(58, 1, 17), "Velocidad> 20 WPM");
}

TEST_F(TextSending, LineOfMegabytesSendsUntilEscape) {
  p.keyboard.press_at(testing::seconds(5), esc());
  end_key_set = true;
  send(std::string(2 << 20, 'E') + "\nT\n");
  EXPECT_EQ(p.row(1).substr(0, 10), std::string(10, 'E'));
  EXPECT_FALSE(end_prompt_shown());
  EXPECT_LT(audible().size(), 100u);
}

struct Refusal {
  const char* name;
  std::string file_name;
  std::string bytes;
  std::string typed;
};

class TextRefused : public TextSending, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TextRefused, BackToTheMenuSendingNothing) {
  const Refusal& c = GetParam();
  dir.write(c.file_name, c.bytes);
  p.keyboard.type(c.typed + enter());
  send_text_file(s);
  EXPECT_TRUE(p.tone.tones.empty());
  EXPECT_EQ(p.screen().mode(), ScreenMode::text_80x25);
  EXPECT_EQ(p.screen().text_at(1, 1, 40), "Digite NOMBRE del texto o <ENTER> SALIR>");
  EXPECT_EQ(dir.read(c.file_name), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Names, TextRefused,
                         ::testing::Values(Refusal{"EmptyEntry", "CQ.TXT", "E\n", ""},
                                           Refusal{"MissingFile", "CQ.TXT", "E\n", "QRZ.TXT"},
                                           Refusal{"EmptyFile", "CQ.TXT", "", "CQ.TXT"},
                                           Refusal{"ThirteenCharacters", "ABCDEFGHI.TXT", "E\n",
                                                   "ABCDEFGHI.TXT"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace kv
