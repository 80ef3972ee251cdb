#include "help/help_viewer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"
#include "testing/fake_platform.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kEsc(1, kEscape);

// Keeps a copy of the screen each time it is shown, i.e. before every key wait.
struct RecordingDisplay : testing::FakeDisplay {
  void present(const Screen& screen) override {
    FakeDisplay::present(screen);
    shown.push_back(screen);
  }
  std::vector<Screen> shown;
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class HelpViewerTest : public ::testing::Test {
 protected:
  HelpViewerTest() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("kv_help_test_" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~HelpViewerTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  int run(std::vector<std::string> args, size_t limit = static_cast<size_t>(-1)) {
    return run_help_viewer(platform_, args, dir_, limit);
  }
  // The screen as it was when the program waited for its first key.
  const Screen& at_first_wait() const { return display_.shown.at(0); }
  // The screen as the program left it.
  const Screen& at_end() const { return display_.shown.back(); }
  static std::string window_row(const Screen& s, int r) { return trimmed(s.text_at(r, 2, 78)); }

  fs::path dir_;
  testing::FakePlatform fp_;
  RecordingDisplay display_;
  Platform platform_{display_, fp_.keyboard, fp_.tone, fp_.wall, fp_.launcher};
};

TEST_F(HelpViewerTest, WithoutArgumentShowsTheSuiteHelpAtOnce) {
  write("KV37.HLP", "PRIMERA LINEA\r\nSEGUNDA\r\n");
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}), 0);
  const Screen& s = at_first_wait();
  EXPECT_EQ(s.mode(), ScreenMode::text_80x25);
  EXPECT_EQ(s.text_at(1, 34, 8), "KV37.HLP");
  EXPECT_EQ(window_row(s, 3), "PRIMERA LINEA");
  EXPECT_EQ(window_row(s, 4), "SEGUNDA");
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_TRUE(fp_.keyboard.empty());
}

TEST_F(HelpViewerTest, AnArgumentNamesTheFile) {
  write("KV37.HLP", "THE SUITE HELP\r\n");
  write("notes.txt", "MY NOTES\n");
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({"notes.txt", "ignored"}), 0);
  EXPECT_EQ(at_first_wait().text_at(1, 34, 9), "notes.txt");
  EXPECT_EQ(window_row(at_first_wait(), 3), "MY NOTES");
}

TEST_F(HelpViewerTest, MissingNamedFileIsReportedWithoutAScreen) {
  write("KV37.HLP", "THE SUITE HELP\r\n");
  EXPECT_EQ(run({"missing.txt"}), 0);
  // An empty line, then the message, on the plain terminal.
  EXPECT_THAT(display_.left_messages, ElementsAre("", "NO UBICADO missing.txt"));
  EXPECT_EQ(display_.presents, 0);
}

TEST_F(HelpViewerTest, WithoutTheSuiteHelpAsksForAName) {
  write("notes.txt", "MY NOTES\n");
  fp_.keyboard.type("  notes.txt other\r");
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(trimmed(at_first_wait().row_text(2)), "ARCHIVO? >");
  const Screen& paging = display_.shown.at(display_.shown.size() - 2);
  EXPECT_EQ(paging.text_at(1, 34, 9), "notes.txt");
  EXPECT_EQ(window_row(paging, 3), "MY NOTES");
}

TEST_F(HelpViewerTest, TypedNameIsMatchedWithoutRegardToCase) {
  write("notes.txt", "MY NOTES\n");
  fp_.keyboard.type("NOTES.TXT\r");
  fp_.keyboard.press(kEsc);
  run({});
  EXPECT_EQ(window_row(display_.shown.at(display_.shown.size() - 2), 3), "MY NOTES");
}

TEST_F(HelpViewerTest, EmptyOrBlankAnswerEndsSilently) {
  for (const char* answer : {"\r", "   \r"}) {
    testing::FakePlatform fp;
    RecordingDisplay display;
    Platform platform{display, fp.keyboard, fp.tone, fp.wall, fp.launcher};
    fp.keyboard.type(answer);
    EXPECT_EQ(run_help_viewer(platform, {}, dir_), 0);
    EXPECT_THAT(display.left_messages, IsEmpty()) << answer;
    EXPECT_EQ(display.shown.back().row_text(3).find("NO UBICADO"), std::string::npos);
  }
}

TEST_F(HelpViewerTest, TypedNameNotFoundIsReported) {
  fp_.keyboard.type("nada.txt\r");
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(trimmed(at_end().row_text(3)), "");
  EXPECT_EQ(trimmed(at_end().row_text(4)), "NO UBICADO nada.txt");
  EXPECT_THAT(display_.left_messages, ElementsAre("", "NO UBICADO nada.txt"));
}

TEST_F(HelpViewerTest, ColourFrameHasBarsOnBlue) {
  write("KV37.HLP", "TEXTO\r\n");
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_first_wait();
  for (int c : {1, 34, 80}) {
    EXPECT_EQ(s.at(1, c).bg, 3) << c;
    EXPECT_EQ(s.at(25, c).bg, 3) << c;
  }
  EXPECT_EQ(s.at(1, 34).fg, 14);
  EXPECT_NE(trimmed(s.row_text(25)).find("ESC SALIR"), std::string::npos);
  for (int r : {2, 3, 23, 24}) {
    EXPECT_EQ(s.at(r, 1).bg, 1) << r;
    EXPECT_EQ(s.at(r, 80).bg, 1) << r;
  }
  EXPECT_EQ(trimmed(s.row_text(24)), "");
  EXPECT_EQ(s.at(3, 2).fg, 7);
  EXPECT_EQ(s.at(3, 2).bg, 1);
}

TEST_F(HelpViewerTest, MonochromeFrameIsRuled) {
  write("KV37.HLP", "TEXTO\r\n");
  display_.colours = false;
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_first_wait();
  EXPECT_EQ(s.row_text(2), "\xD5" + std::string(78, '\xCD') + "\xB8");
  EXPECT_EQ(s.row_text(24), "\xD4" + std::string(78, '\xCD') + "\xBE");
  for (int r = 3; r <= 23; ++r) {
    EXPECT_EQ(s.at(r, 1).ch, 0xB3) << r;
    EXPECT_EQ(s.at(r, 80).ch, 0xB3) << r;
  }
  EXPECT_EQ(window_row(s, 3), "TEXTO");
  EXPECT_EQ(s.text_at(1, 34, 8), "KV37.HLP");
  EXPECT_NE(s.row_text(25).find("ESC SALIR"), std::string::npos);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.at(r, 40).bg, 0) << r;
}

TEST_F(HelpViewerTest, EscapeClearsTheScreenAndRestoresTheCursor) {
  write("KV37.HLP", "TEXTO\r\n");
  fp_.keyboard.press(extended_key(scan::kPgDn));
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_end();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' ')) << r;
  EXPECT_EQ(s.at(12, 40).bg, 0);
  EXPECT_EQ(s.background(), 0);
  EXPECT_EQ(s.colour(), 7);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.window_top(), 1);
  EXPECT_EQ(s.window_bottom(), 25);
}

TEST_F(HelpViewerTest, PagesAFileWithKeys) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "LINEA " + std::to_string(i) + "\r\n";
  write("KV37.HLP", text);
  fp_.keyboard.press(extended_key(scan::kPgDn));
  fp_.keyboard.press(extended_key(scan::kEnd));
  fp_.keyboard.press(kEsc);
  run({});
  ASSERT_GE(display_.shown.size(), 3u);
  EXPECT_EQ(window_row(display_.shown[1], 3), "LINEA 22");
  EXPECT_EQ(window_row(display_.shown[2], 3), "LINEA 80");
  EXPECT_EQ(window_row(display_.shown[2], 23), "LINEA 100");
}

TEST_F(HelpViewerTest, EmptyFileShowsOneEmptyLine) {
  write("KV37.HLP", "");
  for (unsigned char k : {scan::kDown, scan::kPgDn, scan::kEnd, scan::kUp})
    fp_.keyboard.press(extended_key(k));
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}), 0);
  for (int r = 3; r <= 23; ++r) EXPECT_EQ(window_row(at_first_wait(), r), "") << r;
}

TEST_F(HelpViewerTest, ReadErrorIsShownUntilAKey) {
  fs::create_directories(dir_ / "carpeta");
  fp_.keyboard.press(extended_key(scan::kDown));  // both codes taken as one key
  EXPECT_EQ(run({"carpeta"}), 0);
  const Screen& s = at_first_wait();
  EXPECT_EQ(trimmed(s.text_at(10, 20, 61)), "ERROR LEYENDO DISCOcarpeta");
  EXPECT_EQ(trimmed(s.text_at(12, 20, 61)), "DIGITAR TECLA");
  EXPECT_TRUE(fp_.keyboard.empty());
  EXPECT_EQ(trimmed(at_end().row_text(10)), "");
  EXPECT_TRUE(at_end().cursor_visible());
}

TEST_F(HelpViewerTest, FileTooLargeForMemoryIsRefusedWithAMessage) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "UNA LINEA DE TEXTO BASTANTE LARGA PARA LLENAR\r\n";
  write("KV37.HLP", text);
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}, 1 << 20), 0);
  EXPECT_EQ(trimmed(at_first_wait().text_at(10, 20, 61)), "MEMORIA INSUFICIENTE PARA KV37.HLP");
  EXPECT_TRUE(at_end().cursor_visible());
}

TEST_F(HelpViewerTest, LongPathKeepsItsEndOnTheBar) {
  const std::string name = std::string(60, 'n') + ".txt";
  write(name, "X\n");
  fp_.keyboard.press(kEsc);
  run({name});
  const Screen& s = at_first_wait();
  EXPECT_EQ(trimmed(s.text_at(1, 34, 47)), "..." + name.substr(name.size() - 44));
  EXPECT_EQ(window_row(s, 3), "X");
}

// Files that are not quite text are shown as far as they are text: each line
// its first 78 bytes, control bytes as their glyphs, and the pager still
// pages and ends on Escape.
struct OddFile {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // window rows from the top, trailing blanks removed
};

std::string byte_run(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

TEST_F(HelpViewerTest, OddFilesAreShownAsFarAsTheyAreText) {
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  const std::vector<OddFile> cases = {
      {"NUL bytes", std::string("CQ\0DE\r\nK", 8), {std::string("CQ\0DE", 5), "K"}},
      {"CR-only lines", "CQ\rDE\rK\r", {"CQ", "DE", "K", ""}},
      {"invalid UTF-8 kept as CP437",
       "se\xC3\xB1"
       "al\r\nmal \xC3(\xFF\r\n",
       {"se\xA4"
        "al",
        "mal \xC3(\xFF"}},
      {"a line of megabytes",
       std::string(3 << 20, 'x') + "\r\nNEXT",
       {std::string(78, 'x'), "NEXT"}},
      // LF and CR end lines, the tab expands, Ctrl-Z ends the text.
      {"binary", binary, {byte_run(0, 8), byte_run(11, 12), byte_run(14, 25), ""}},
  };
  for (const OddFile& c : cases) {
    testing::FakePlatform fp;
    RecordingDisplay display;
    Platform platform{display, fp.keyboard, fp.tone, fp.wall, fp.launcher};
    write("ODD.TXT", c.bytes);
    for (unsigned char k : {scan::kEnd, scan::kPgUp, scan::kDown, scan::kHome})
      fp.keyboard.press(extended_key(k));
    fp.keyboard.press(kEsc);
    EXPECT_EQ(run_help_viewer(platform, {"ODD.TXT"}, dir_), 0) << c.name;
    ASSERT_FALSE(display.shown.empty()) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(window_row(display.shown.front(), 3 + static_cast<int>(i)), c.rows[i])
          << c.name << ", row " << i;
    EXPECT_TRUE(fp.keyboard.empty()) << c.name;
    EXPECT_TRUE(display.shown.back().cursor_visible()) << c.name;
  }
}

TEST(FirstWordTest, SkipsBlanksAndControlsAndStopsAtTheNext) {
  EXPECT_EQ(first_word("  \t NOTAS.TXT  OTRA"), "NOTAS.TXT");
  EXPECT_EQ(first_word("A\x01"
                       "B"),
            "A");
  EXPECT_EQ(first_word(" \x02 "), "");
  EXPECT_EQ(first_word("SOLO"), "SOLO");
}

}  // namespace
}  // namespace kv
