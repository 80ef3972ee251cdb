/*
 * Runs the whole viewer against a fake platform with scripted keys and files in memory, and checks
 * what the user would have seen. A recording display stores each screen presented, so a test can
 * look at the first wait, at a page after a given key, or at the state left on exit. Keys must be
 * queued before the run, since the run returns only when the viewer ends. The cases cover how the
 * file is found, the two frames, paging, read failures, the memory limit and files that are not
 * plain text.
 */
#include "help/help_viewer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "testing/fake_platform.h"
#include "testing/faulty_files.h"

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
    // The Screen is stored by value, so drawing done later does not alter the copies.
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
  void write(const std::string& name, const std::string& bytes) {
    // Files go under the same folder that run() passes to the viewer.
    fp_.files.write(dir_ / name, bytes);
  }
  // The default limit is the largest size_t, so only the test that passes its own can meet a
  // refusal. No installed folder is given, which means a missing default file leads straight to
  // the prompt.
  int run(std::vector<std::string> args, size_t limit = static_cast<size_t>(-1)) {
    return run_help_viewer(platform_, args, dir_, limit);
  }
  // The screen as it was when the program waited for its first key.
  const Screen& at_first_wait() const { return display_.shown.at(0); }
  // The screen as the program left it.
  const Screen& at_end() const { return display_.shown.back(); }
  static std::string window_row(const Screen& s, int r) { return trimmed(s.text_at(r, 2, 78)); }

  fs::path dir_ = "help";
  testing::FakePlatform fp_;
  RecordingDisplay display_;
  // Declared after fp_ and display_, from which it is made.
  Platform platform_ = fp_.platform_with(display_);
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
  // An empty queue shows that Escape was read, and that nothing else was asked for first.
  EXPECT_TRUE(fp_.keyboard.empty());
}

TEST_F(HelpViewerTest, AnArgumentNamesTheFile) {
  // The default file exists too, so the test would notice if it were shown in place of the one
  // named.
  write("KV37.HLP", "THE SUITE HELP\r\n");
  write("notes.txt", "MY NOTES\n");
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({"notes.txt", "ignored"}), 0);
  EXPECT_EQ(at_first_wait().text_at(1, 34, 9), "notes.txt");
  EXPECT_EQ(window_row(at_first_wait(), 3), "MY NOTES");
}

TEST_F(HelpViewerTest, MissingNamedFileIsReportedWithoutAScreen) {
  write("KV37.HLP", "THE SUITE HELP\r\n");
  // No key is queued: this path has to end without waiting for one.
  EXPECT_EQ(run({"missing.txt"}), 0);
  // An empty line, then the message, on the plain terminal.
  EXPECT_THAT(display_.left_messages, ElementsAre("", "NO UBICADO missing.txt"));
  // The message is also printed on the Screen, but without a present the terminal is not taken
  // over.
  EXPECT_EQ(display_.presents, 0);
}

TEST_F(HelpViewerTest, WithoutTheSuiteHelpAsksForAName) {
  write("notes.txt", "MY NOTES\n");
  // The leading blanks and the second word must both be dropped, leaving "notes.txt". The Escape
  // queued next is for the pager.
  fp_.keyboard.type("  notes.txt other\r");
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}), 0);
  // The viewer moves down a line before it prompts, which puts the prompt on row 2. Its trailing
  // blanks are trimmed away here.
  EXPECT_EQ(trimmed(at_first_wait().row_text(2)), "ARCHIVO? >");
  // The last screen is the cleared one, so the page is the one before it. Counting from the end
  // avoids relying on how often the prompt was shown.
  const Screen& paging = display_.shown.at(display_.shown.size() - 2);
  EXPECT_EQ(paging.text_at(1, 34, 9), "notes.txt");
  EXPECT_EQ(window_row(paging, 3), "MY NOTES");
}

// The help installed with the suite stands in for a KV37.HLP missing from
// the current folder; one there, in any case, comes first, and a name given
// or typed is only ever looked for in the current folder.
TEST_F(HelpViewerTest, InstalledHelpIsShownWhenTheFolderHasNone) {
  struct Case {
    const char* here_name;  // nullptr: no help file in the current folder
    bool installed;
    std::vector<std::string> args;
    std::string first_row;  // of the window; "" when nothing is paged
    std::string left;       // message left on the terminal
  };
  const std::vector<Case> cases = {
      {nullptr, true, {}, "INSTALADA", ""},
      {"KV37.HLP", true, {}, "DE LA CARPETA", ""},
      {"kv37.hlp", true, {}, "DE LA CARPETA", ""},
      {nullptr, true, {"KV37.HLP"}, "", "NO UBICADO KV37.HLP"},
      {nullptr, false, {}, "", ""},  // asked for a name; the empty answer ends
  };
  // Each case gets its own platform, so files, keys and messages do not carry over to the next.
  for (const auto& c : cases) {
    const fs::path here = "here", installed = "installed";
    RecordingDisplay display;
    testing::FakePlatform fp;
    if (c.here_name) fp.files.write(here / c.here_name, "DE LA CARPETA\n");
    if (c.installed) fp.files.write(installed / "KV37.HLP", "INSTALADA\n");
    Platform platform = fp.platform_with(display);
    // One script serves every case: Enter answers the prompt where there is one and is ignored by
    // the pager where there is none, then Escape ends the paging.
    fp.keyboard.type("\r");  // the answer to a prompt
    fp.keyboard.press(kEsc);
    EXPECT_EQ(run_help_viewer(platform, c.args, here, static_cast<size_t>(-1), installed), 0);
    const std::string label = c.here_name ? c.here_name : "(none)";
    if (!c.first_row.empty()) {
      ASSERT_FALSE(display.shown.empty()) << label;
      // The bar shows the name asked for, so "KV37.HLP" is expected even where the file on disk is
      // "kv37.hlp".
      EXPECT_EQ(display.shown.at(0).text_at(1, 34, 8), "KV37.HLP") << label;
      EXPECT_EQ(window_row(display.shown.at(0), 3), c.first_row) << label;
    } else if (c.left.empty()) {
      ASSERT_FALSE(display.shown.empty()) << label;
      EXPECT_EQ(trimmed(display.shown.at(0).row_text(2)), "ARCHIVO? >") << label;
    }
    if (c.left.empty()) {
      EXPECT_THAT(display.left_messages, IsEmpty()) << label;
    } else {
      EXPECT_THAT(display.left_messages, ElementsAre("", c.left)) << label;
    }
  }
}

TEST_F(HelpViewerTest, TypedNameIsMatchedWithoutRegardToCase) {
  write("notes.txt", "MY NOTES\n");
  fp_.keyboard.type("NOTES.TXT\r");
  fp_.keyboard.press(kEsc);
  run({});
  // The file is found under its lower-case name, and its page is the last screen but one.
  EXPECT_EQ(window_row(display_.shown.at(display_.shown.size() - 2), 3), "MY NOTES");
}

TEST_F(HelpViewerTest, EmptyOrBlankAnswerEndsSilently) {
  for (const char* answer : {"\r", "   \r"}) {
    testing::FakePlatform fp;
    RecordingDisplay display;
    // The files come from the fixture and hold nothing, so both answers are given at the prompt.
    // The keyboard and display are new for each answer.
    Platform platform = fp.platform_with(display, fp_.files);
    fp.keyboard.type(answer);
    EXPECT_EQ(run_help_viewer(platform, {}, dir_), 0);
    EXPECT_THAT(display.left_messages, IsEmpty()) << answer;
    EXPECT_EQ(display.shown.back().row_text(3).find("NO UBICADO"), std::string::npos);
  }
}

TEST_F(HelpViewerTest, TypedNameNotFoundIsReported) {
  fp_.keyboard.type("nada.txt\r");
  EXPECT_EQ(run({}), 0);
  // The prompt is on row 2 and Enter moves to row 3; the line end printed before the message
  // leaves that row empty and puts the message on row 4.
  EXPECT_EQ(trimmed(at_end().row_text(3)), "");
  EXPECT_EQ(trimmed(at_end().row_text(4)), "NO UBICADO nada.txt");
  // Unlike a name given as an argument, a typed one is reported twice, on the screen and on the
  // terminal left behind.
  EXPECT_THAT(display_.left_messages, ElementsAre("", "NO UBICADO nada.txt"));
}

TEST_F(HelpViewerTest, ColourFrameHasBarsOnBlue) {
  write("KV37.HLP", "TEXTO\r\n");
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_first_wait();
  // Both edges and the first column of the name are sampled, to show that the bars span the row
  // and not only their text. The numbers here are the viewer's own: 3 is cyan, 1 blue, 14 yellow
  // and 7 light grey.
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
  // In colour, row 24 is an empty blue row, where the monochrome screen has its lower rule.
  EXPECT_EQ(trimmed(s.row_text(24)), "");
  EXPECT_EQ(s.at(3, 2).fg, 7);
  EXPECT_EQ(s.at(3, 2).bg, 1);
}

TEST_F(HelpViewerTest, MonochromeFrameIsRuled) {
  write("KV37.HLP", "TEXTO\r\n");
  // Set before the run, as the viewer asks the display for colours when it draws the frame.
  display_.colours = false;
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_first_wait();
  // One corner, 78 rule cells and another corner make up the 80 columns.
  EXPECT_EQ(s.row_text(2), "╒"_cp437 + std::string(78, U'═'_cp437) + "╕"_cp437);
  EXPECT_EQ(s.row_text(24), "╘"_cp437 + std::string(78, U'═'_cp437) + "╛"_cp437);
  for (int r = 3; r <= 23; ++r) {
    EXPECT_EQ(s.at(r, 1).ch, 0xB3) << r;
    EXPECT_EQ(s.at(r, 80).ch, 0xB3) << r;
  }
  EXPECT_EQ(window_row(s, 3), "TEXTO");
  EXPECT_EQ(s.text_at(1, 34, 8), "KV37.HLP");
  EXPECT_NE(s.row_text(25).find("ESC SALIR"), std::string::npos);
  // Column 40 of every row is tested, bars included, since without colours nothing may have a
  // background.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.at(r, 40).bg, 0) << r;
}

TEST_F(HelpViewerTest, EscapeClearsTheScreenAndRestoresTheCursor) {
  write("KV37.HLP", "TEXTO\r\n");
  // A key before Escape makes sure that the pager's window has been in use when the screen is
  // restored.
  fp_.keyboard.press(extended_key(scan::kPgDn));
  fp_.keyboard.press(kEsc);
  run({});
  const Screen& s = at_end();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' ')) << r;
  EXPECT_EQ(s.at(12, 40).bg, 0);
  // The current colours are checked as well as the cells, because later output would take them
  // over.
  EXPECT_EQ(s.background(), 0);
  EXPECT_EQ(s.colour(), 7);
  EXPECT_TRUE(s.cursor_visible());
  // The full 25 rows show that the pager's window of rows 3-23 was lifted.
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
  // Checked first with ASSERT, as the indexes below would otherwise run past the vector.
  ASSERT_GE(display_.shown.size(), 3u);
  EXPECT_EQ(window_row(display_.shown[1], 3), "LINEA 22");
  EXPECT_EQ(window_row(display_.shown[2], 3), "LINEA 80");
  EXPECT_EQ(window_row(display_.shown[2], 23), "LINEA 100");
}

TEST_F(HelpViewerTest, EmptyFileShowsOneEmptyLine) {
  write("KV37.HLP", "");
  // None of the movement keys may fail on a file without text, and the run must still get to
  // Escape.
  for (unsigned char k : {scan::kDown, scan::kPgDn, scan::kEnd, scan::kUp})
    fp_.keyboard.press(extended_key(k));
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}), 0);
  for (int r = 3; r <= 23; ++r) EXPECT_EQ(window_row(at_first_wait(), r), "") << r;
}

// A folder, a FIFO or a device under the name, or a disk that fails while
// reading: the error is shown until a key, and nothing blocks or runs on.
TEST_F(HelpViewerTest, ReadErrorIsShownUntilAKey) {
  // A folder comes into being by writing a file inside it, the FIFO is made as a special file, and
  // the disk fault is switched on after its file has been written.
  for (const char* what : {"folder", "fifo", "disk"}) {
    testing::FakePlatform fp;
    RecordingDisplay display;
    testing::FaultyFiles disk(fp_.files);
    // The wrapper sits over the fixture's files, so write() and make_special() still reach what
    // the viewer opens.
    Platform platform = fp.platform_with(display, disk);
    const std::string name = std::string("carpeta-") + what;
    if (what == std::string("folder")) write(name + "/dentro.txt", "X\n");
    if (what == std::string("fifo")) fp_.files.make_special(dir_ / name);
    if (what == std::string("disk")) {
      write(name, "TEXTO\r\n");
      disk.fail_with(testing::FaultyFiles::Fault::read_error);
    }
    // Any key ends the message, so a key that means nothing here is used in place of Escape.
    fp.keyboard.press(extended_key(scan::kDown));  // both codes taken as one key
    EXPECT_EQ(run_help_viewer(platform, {name}, dir_), 0);
    ASSERT_FALSE(display.shown.empty()) << what;
    const Screen& s = display.shown.front();
    // Width 61 from column 20 reaches the right edge. The name follows the message directly, with
    // no blank between.
    EXPECT_EQ(trimmed(s.text_at(10, 20, 61)), "ERROR LEYENDO DISCO" + name) << what;
    EXPECT_EQ(trimmed(s.text_at(12, 20, 61)), "DIGITAR TECLA") << what;
    EXPECT_TRUE(fp.keyboard.empty()) << what;
    // The last screen no longer has the message, so the error path goes through the same clearing
    // as normal paging.
    EXPECT_EQ(trimmed(display.shown.back().row_text(10)), "") << what;
    EXPECT_TRUE(display.shown.back().cursor_visible()) << what;
  }
}

TEST_F(HelpViewerTest, FileTooLargeForMemoryIsRefusedWithAMessage) {
  std::string text;
  // Each line is 47 bytes, so the text comes to 2,350,000 bytes, over twice the limit of 1,048,576
  // even before any cost per line.
  for (int i = 0; i < 50000; ++i) text += "UNA LINEA DE TEXTO BASTANTE LARGA PARA LLENAR\r\n";
  write("KV37.HLP", text);
  fp_.keyboard.press(kEsc);
  EXPECT_EQ(run({}, 1 << 20), 0);
  // The frame is already drawn by then, and the single Escape answers the message instead of the
  // pager.
  EXPECT_EQ(trimmed(at_first_wait().text_at(10, 20, 61)), "MEMORIA INSUFICIENTE PARA KV37.HLP");
  EXPECT_TRUE(at_end().cursor_visible());
}

TEST_F(HelpViewerTest, LongPathKeepsItsEndOnTheBar) {
  const std::string name = std::string(60, 'n') + ".txt";
  write(name, "X\n");
  fp_.keyboard.press(kEsc);
  run({name});
  const Screen& s = at_first_wait();
  // The name is 64 bytes and the bar has 47 places from column 34, so three dots and the last 44
  // bytes remain.
  EXPECT_EQ(trimmed(s.text_at(1, 34, 47)), "..." + name.substr(name.size() - 44));
  // Only the name on the bar is shortened; the file is still opened under its full name.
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
  // Both ends are included, so byte_run(0, 8) is nine bytes. The result may hold a NUL, which
  // std::string keeps.
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

TEST_F(HelpViewerTest, OddFilesAreShownAsFarAsTheyAreText) {
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // Named here: clang 14 crashes on a _cp437 literal inside the nested list.
  const std::string senal = "señal"_cp437;
  // The lengths given with the NUL texts keep the string from ending at the NUL. In the binary
  // case LF (10) ends the first row and CR (13) the second, the tab (9) turns into blanks that are
  // trimmed, and the third row stops at 25, before Ctrl-Z (26).
  const std::vector<OddFile> cases = {
      {"NUL bytes", std::string("CQ\0DE\r\nK", 8), {std::string("CQ\0DE", 5), "K"}},
      {"CR-only lines", "CQ\rDE\rK\r", {"CQ", "DE", "K", ""}},
      {"invalid UTF-8 kept as CP437", "señal\r\nmal \xC3(\xFF\r\n", {senal, "mal \xC3(\xFF"}},
      {"a line of megabytes",
       std::string(3 << 20, 'x') + "\r\nNEXT",
       {std::string(78, 'x'), "NEXT"}},
      // LF and CR end lines, the tab expands, Ctrl-Z ends the text.
      {"binary", binary, {byte_run(0, 8), byte_run(11, 12), byte_run(14, 25), ""}},
  };
  for (const OddFile& c : cases) {
    testing::FakePlatform fp;
    RecordingDisplay display;
    Platform platform = fp.platform_with(display, fp_.files);
    // The same name is written again for each case, so one argument serves them all.
    write("ODD.TXT", c.bytes);
    // The movement keys come before Escape to show that the pager copes with such lines, not only
    // with drawing them once.
    for (unsigned char k : {scan::kEnd, scan::kPgUp, scan::kDown, scan::kHome})
      fp.keyboard.press(extended_key(k));
    fp.keyboard.press(kEsc);
    EXPECT_EQ(run_help_viewer(platform, {"ODD.TXT"}, dir_), 0) << c.name;
    ASSERT_FALSE(display.shown.empty()) << c.name;
    // Only the rows listed are compared; an empty last entry checks that no text follows.
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(window_row(display.shown.front(), 3 + static_cast<int>(i)), c.rows[i])
          << c.name << ", row " << i;
    EXPECT_TRUE(fp.keyboard.empty()) << c.name;
    EXPECT_TRUE(display.shown.back().cursor_visible()) << c.name;
  }
}

TEST(FirstWordTest, SkipsBlanksAndControlsAndStopsAtTheNext) {
  EXPECT_EQ(first_word("  \t NOTAS.TXT  OTRA"), "NOTAS.TXT");
  // The literal is split because "\x01B" would be read as a single hex escape that takes in the B.
  EXPECT_EQ(first_word("A\x01"
                       "B"),
            "A");
  // Control bytes are skipped like blanks, so nothing is left to form a word.
  EXPECT_EQ(first_word(" \x02 "), "");
  EXPECT_EQ(first_word("SOLO"), "SOLO");
}

}  // namespace
}  // namespace kv
