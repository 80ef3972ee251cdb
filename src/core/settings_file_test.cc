#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/number_format.h"
#include "testing/fake_files.h"
#include "testing/faulty_files.h"

namespace kv {
namespace {

// A folder of in-memory files.
struct Folder {
  std::filesystem::path path() const { return "practice"; }
  void write(const std::string& name, std::string_view bytes) { files.write(path() / name, bytes); }
  std::string read(const std::string& name) const { return files.read(path() / name); }
  testing::FakeFiles files;
};

// Every kind of value the file must carry: integers, 7-digit fractions, both
// exponent forms, a negative, empty memories and memories with commas,
// quotes and leading blanks (whole lines).
PracticeSettings sample() {
  PracticeSettings s;
  s.reserved_text[0] = "KV37, \"SUITE\" DE CW";  // whole line: comma and quotes kept
  s.reserved_text[1] = "V1.0";
  s.reserved_text[2] = "";
  s.reserved_number[3] = 1;
  s.reserved_number[4] = -2.5f;
  s.reserved_number[5] = 1e7f;
  s.reserved_text[6] = "LINUX  ";  // item line: trailing blanks kept
  s.reserved_text[7] = "  two leading blanks";
  s.reserved_number[8] = 0.03333333f;
  s.reserved_number[9] = 0;
  s.reserved_text[10] = "CP437";
  s.reserved_number[11] = 35;
  s.tone_hz = 800;
  s.char_pause = 3;
  s.word_pause = 5;
  dot_for_speed(s, 12);
  s.silent_hz = 20000;
  s.series_group = "4";
  s.pileup_min_speed = 10;
  s.pileup_max_speed = 25;
  s.vary_speed = 1;
  s.listen_mode = 4;
  s.vary_tone = 0;
  s.pileup_low_hz = 500;
  s.pileup_high_hz = 900;
  s.page_pause = 2.5f;
  s.memories = {"CQ CQ DE Q0XYZ r K", "", "TNX, \"OM\" = 73 t", "  ANT, DIPOLE  ", "", "", "",
                "éÑá"_cp437};
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    out.push_back(text.substr(start, p - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return out;
}

// Numbers come back to the 7 digits the file holds; texts come back exactly.
void expect_same(const PracticeSettings& a, const PracticeSettings& b) {
  EXPECT_EQ(a.reserved_text, b.reserved_text);
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(number_digits(a.reserved_number[i]), number_digits(b.reserved_number[i])) << i;
  PracticeSettings x = a, y = b;
  for (PracticeSettings* p : {&x, &y}) {
    p->reserved_number = {};
    p->dot_ticks = std::stof(number_digits(p->dot_ticks));
    p->dash_ticks = std::stof(number_digits(p->dash_ticks));
  }
  EXPECT_EQ(x, y);
}

TEST(SettingsFile, NameIsTwelveBytesWithThreeFF) {
  EXPECT_EQ(settings_file_name(), std::string("Q0XYZ\xFF\xFF\xFF.005"));
  EXPECT_EQ(settings_file_name().size(), 12u);
}

TEST(SettingsFile, WritesThirtyFiveLinesInNumberAndTextForm) {
  std::vector<std::string> l = lines_of(settings_file_text(sample()));
  ASSERT_EQ(l.size(), 35u);
  EXPECT_EQ(l[0], "KV37, \"SUITE\" DE CW");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], " 1 ");
  EXPECT_EQ(l[4], "-2.5 ");
  EXPECT_EQ(l[5], " 1E+07 ");
  EXPECT_EQ(l[6], "LINUX  ");
  EXPECT_EQ(l[8], " 3.333333E-02 ");
  EXPECT_EQ(l[9], " 0 ");
  EXPECT_EQ(l[12], " 800 ");
  EXPECT_EQ(l[15], " 1.745833 ");
  EXPECT_EQ(l[16], " 5.2375 ");
  EXPECT_EQ(l[18], "4");
  EXPECT_EQ(l[26], " 2.5 ");
  EXPECT_EQ(l[28], "");
  EXPECT_EQ(l[29], "TNX, \"OM\" = 73 t");
  EXPECT_EQ(l[34], "éÑá"_cp437);
}

TEST(SettingsFile, SaveThenLoadGivesEveryFieldBack) {
  Folder dir;
  save_settings(dir.files, sample(), dir.path());
  PracticeSettings back = load_settings(dir.files, dir.path());
  expect_same(back, sample());
  // Saved again, the file is the same byte for byte.
  EXPECT_EQ(settings_file_text(back), dir.read(settings_file_name()));
}

TEST(SettingsFile, ReadsLfOnlyLinesAndAnUnterminatedLastLine) {
  Folder dir;
  std::string text = settings_file_text(sample());
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  lf.pop_back();  // no line end after memory 8
  dir.write(settings_file_name(), lf);
  expect_same(load_settings(dir.files, dir.path()), sample());
}

TEST(SettingsFile, ItemLinesStopAtACommaOrTheClosingQuote) {
  Folder dir;
  std::vector<std::string> l = lines_of(settings_file_text(sample()));
  l[1] = "  V1,0";         // reserved item: leading blanks skipped, cut at the comma
  l[6] = "\"A, B\" tail";  // quoted: runs to the next quote
  l[10] = "\"OPEN";        // no closing quote: to the line end
  l[18] = "3,4";
  l[27] = "CQ, CQ";  // memories are whole lines
  std::string text;
  for (auto& x : l) text += x + "\r\n";
  dir.write(settings_file_name(), text);
  PracticeSettings s = load_settings(dir.files, dir.path());
  EXPECT_EQ(s.reserved_text[1], "V1");
  EXPECT_EQ(s.reserved_text[6], "A, B");
  EXPECT_EQ(s.reserved_text[10], "OPEN");
  EXPECT_EQ(s.series_group, "3");
  EXPECT_EQ(s.memories[0], "CQ, CQ");
}

// An item read from quotes may hold what an unquoted item cannot (a comma,
// leading blanks, only blanks): it is written quoted so that it survives.
TEST(SettingsFile, QuotedItemsAreSavedSoTheyReadBackTheSame) {
  Folder dir;
  std::vector<std::string> l = lines_of(settings_file_text(sample()));
  l[1] = "\"A, B\"";
  l[6] = "\"  LINUX\"";
  l[10] = "\" \"\"\"\"";
  l[18] = "\"\"";
  std::string text;
  for (auto& x : l) text += x + "\r\n";
  dir.write(settings_file_name(), text);
  const PracticeSettings first = load_settings(dir.files, dir.path());
  ASSERT_EQ(first.reserved_text[10], " ");
  save_settings(dir.files, first, dir.path());
  const PracticeSettings second = load_settings(dir.files, dir.path());
  EXPECT_EQ(second.reserved_text[1], "A, B");
  EXPECT_EQ(second.reserved_text[6], "  LINUX");
  EXPECT_EQ(second.reserved_text[10], " ");
  EXPECT_EQ(second.series_group, "");
  expect_same(second, first);
  // Items that read back as they stand are written as they stand.
  EXPECT_EQ(lines_of(dir.read(settings_file_name()))[1], "\"A, B\"");
  EXPECT_EQ(lines_of(settings_file_text(sample()))[6], "LINUX  ");
}

// Damaged number lines read their leading number (0 when there is none) and
// never shift the lines after them.
TEST(SettingsFile, DamagedNumberLinesStayOnTheirLine) {
  Folder dir;
  std::vector<std::string> l = lines_of(settings_file_text(sample()));
  l[12] = " 700,800 ";
  l[13] = "abc";
  l[14] = "";
  l[15] = "1E+99";
  std::string text;
  for (auto& x : l) text += x + "\r\n";
  dir.write(settings_file_name(), text);
  PracticeSettings s = load_settings(dir.files, dir.path());
  EXPECT_EQ(s.tone_hz, 700);
  EXPECT_EQ(s.char_pause, 0);
  EXPECT_EQ(s.word_pause, 0);
  EXPECT_GT(s.dot_ticks, 1e38f);
  EXPECT_EQ(s.dash_ticks, 5.2375f);
  EXPECT_EQ(s.memories, sample().memories);
}

TEST(SettingsFile, LinesAfterThirtyFiveAreNotRead) {
  Folder dir;
  dir.write(settings_file_name(),
            settings_file_text(sample()) + "EXTRA\r\n 99 \r\n" + std::string(5000, 'x'));
  expect_same(load_settings(dir.files, dir.path()), sample());
}

std::string stop_message(Folder& folder) {
  try {
    load_settings(folder.files, folder.path());
  } catch (const StopError& e) {
    return e.what();
  }
  return "(no stop)";
}

TEST(SettingsFile, MissingFileStopsWithFileNotFoundAndHowToGetIt) {
  Folder dir;
  std::string m = stop_message(dir);
  EXPECT_EQ(m.substr(0, m.find('\n')), "File not found");
  EXPECT_NE(m.find("kv37 --init"), std::string::npos) << m;
  // Nothing is created by a failed load.
  EXPECT_TRUE(dir.files.paths().empty());
}

// A FIFO, a device or a folder under the name is not read (a FIFO would
// block): the stop says that the name exists but is no file.
TEST(SettingsFile, SomethingThatIsNoFileUnderTheNameStopsSayingSo) {
  Folder dir;
  dir.files.make_special(dir.path() / settings_file_name());
  const std::string m = stop_message(dir);
  EXPECT_EQ(m.substr(0, m.find('\n')), "File not found");
  EXPECT_NE(m.find("existe"), std::string::npos) << m;
  EXPECT_NE(m.find("no es un archivo"), std::string::npos) << m;
  EXPECT_NE(m.find("Not a regular file"), std::string::npos) << m;
}

TEST(SettingsFile, ShortFileStopsWithInputPastEndOfFile) {
  Folder dir;
  std::string text = settings_file_text(sample());
  // 34 whole lines; then the same with no line at all.
  size_t cut = text.size() - 2;
  cut = text.rfind("\r\n", cut - 1) + 2;
  for (const std::string& content : {text.substr(0, cut), std::string()}) {
    dir.write(settings_file_name(), content);
    EXPECT_EQ(stop_message(dir), "Input past end of file");
  }
}

TEST(SettingsFile, SaveReplacesTheFileAndLeavesNoTemporary) {
  Folder dir;
  dir.write(settings_file_name(), std::string(10000, 'z'));
  save_settings(dir.files, sample(), dir.path());
  EXPECT_EQ(dir.read(settings_file_name()), settings_file_text(sample()));
  EXPECT_EQ(dir.files.paths().size(), 1u);
}

// Every way a disk fails a save: the program stops with the usual first
// line, the file's name and the system's reason, and the old file is whole.
TEST(SettingsFile, FailedSaveStopsWithTheReasonAndKeepsTheOldFile) {
  using Fault = testing::FaultyFiles::Fault;
  struct Case {
    Fault fault;
    const char* first_line;
    const char* reason;
  };
  const Case cases[] = {
      {Fault::no_space, "Disk full", "No space left on device"},
      {Fault::short_write, "Disk full", "No space left on device"},
      {Fault::read_only, "Permission denied", "Read-only file system"},
      {Fault::fsync_error, "Device I/O error", "Input/output error"},
      {Fault::rename_error, "Device I/O error", "Input/output error"},
  };
  for (const Case& c : cases) {
    Folder dir;
    const std::string old = settings_file_text(PracticeSettings{});
    dir.write(settings_file_name(), old);
    testing::FaultyFiles disk(dir.files);
    disk.fail_with(c.fault);
    std::string message = "(no stop)";
    try {
      save_settings(disk, sample(), dir.path());
    } catch (const StopError& e) {
      message = e.what();
    }
    EXPECT_EQ(message.substr(0, message.find('\n')), c.first_line);
    EXPECT_NE(message.find(settings_file_name()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("el archivo anterior queda intacto"), std::string::npos) << message;
    EXPECT_EQ(dir.read(settings_file_name()), old) << c.reason;
    EXPECT_EQ(dir.files.paths().size(), 1u) << c.reason;
  }
}

// A file without write permission is not written, even by a user the
// system would let write it.
TEST(SettingsFile, ReadOnlyFileIsNotSaved) {
  Folder dir;
  const std::string old = settings_file_text(PracticeSettings{});
  dir.write(settings_file_name(), old);
  dir.files.set_read_only(dir.path() / settings_file_name());
  try {
    save_settings(dir.files, sample(), dir.path());
    ADD_FAILURE() << "no stop";
  } catch (const StopError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 17), "Permission denied");
  }
  EXPECT_EQ(dir.read(settings_file_name()), old);
}

TEST(SettingsFile, SaveIntoAMissingFolderStops) {
  Folder dir;
  dir.files.remove_folder(dir.path() / "gone");
  try {
    save_settings(dir.files, sample(), dir.path() / "gone");
    ADD_FAILURE() << "no stop";
  } catch (const StopError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 14), "Path not found");
  }
}

// The delivered file: every value inside the configuration ranges, suited to
// a learner, and already in the exact form a save writes.
TEST(DeliveredSettings, LoadsInRangeAndIsInSavedForm) {
  const char* src = std::getenv("KV_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  Folder dir;
  std::ifstream in(std::filesystem::path(src) / "data/settings.005", std::ios::binary);
  dir.write(settings_file_name(), std::string(std::istreambuf_iterator<char>(in), {}));
  PracticeSettings s = load_settings(dir.files, dir.path());
  EXPECT_EQ(settings_file_text(s), dir.read(settings_file_name()));
  EXPECT_GE(s.tone_hz, 300);
  EXPECT_LE(s.tone_hz, 1600);
  EXPECT_GE(s.char_pause, 0);
  EXPECT_LE(s.char_pause, 99);
  EXPECT_GE(s.word_pause, 0);
  EXPECT_LE(s.word_pause, 99);
  const float wpm = text_speed(s.dot_ticks);
  EXPECT_GE(wpm, 4);
  EXPECT_LE(wpm, 30);
  EXPECT_EQ(number_digits(s.dash_ticks), number_digits(s.dot_ticks * 3));
  EXPECT_GT(s.silent_hz, 18000);  // above hearing
  EXPECT_LE(s.silent_hz, 32767);
  EXPECT_TRUE(s.series_group >= "1" && s.series_group <= "5" && s.series_group.size() == 1);
  EXPECT_GE(s.pileup_min_speed, 4);
  EXPECT_GT(s.pileup_max_speed, s.pileup_min_speed);
  EXPECT_LE(s.pileup_max_speed, 99);
  EXPECT_TRUE(s.vary_speed == 0 || s.vary_speed == 1);
  EXPECT_TRUE(s.listen_mode == 1 || s.listen_mode == 2 || s.listen_mode == 4);
  EXPECT_TRUE(s.vary_tone == 0 || s.vary_tone == 1);
  EXPECT_GE(s.pileup_low_hz, 300);
  EXPECT_GE(s.pileup_high_hz, s.pileup_low_hz + 100);
  EXPECT_LE(s.pileup_high_hz, 1600);
  EXPECT_GE(s.page_pause, 0);
  EXPECT_LE(s.page_pause, 99);
  for (const std::string& m : s.memories) {
    EXPECT_FALSE(m.empty());
    EXPECT_LE(m.size(), 70u) << m;
    for (char c : m)  // upper-case text and the prosign letters kv39 maps
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '?' ||
                  c == '=' || c == '/' || c == 'r' || c == 's' || c == 't')
          << m;
  }
  EXPECT_NE(s.memories[0].find("CQ"), std::string::npos);
}

}  // namespace
}  // namespace kv
