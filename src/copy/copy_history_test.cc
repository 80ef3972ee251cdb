#include "copy/copy_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "copy/copy_practice.h"
#include "copy/history_store.h"
#include "copy/memory_history_store.h"
#include "copy/progress_report.h"
#include "platform/real_files.h"
#include "testing/scratch_folder.h"

namespace kv {
namespace {

HistoryRecord sample() {
  CopyTally t;
  t.add("K1AB", score_copy("K1AB", "K1AB"), 20);
  t.add("3B6/JA3XY", score_copy("3B6/JA3XY", "3B6JA3XYY"), 20);
  return make_record(t, 'D', LocalTime{2026, 12, 3, 9 * 3600 + 5 * 60 + 7.9});
}

// The line names the session, its totals and every character sent with its
// misses; the field with the signs is quoted, as it may hold a comma.
TEST(HistoryLine, IsOneCsvLineTheParserReadsBack) {
  const HistoryRecord r = sample();
  EXPECT_EQ(history_line(r),
            "2026-12-03T09:05:07,D,20,13,12,92,1,\"/:1/1 1:0/1 3:0/2 6:0/1 A:0/2 B:0/2 J:0/1 K:0/1 "
            "X:0/1 Y:0/1\"");
  HistoryRecord comma = r;
  comma.by_char = {{',', {1, 2}}, {'?', {0, 1}}};
  const std::string text =
      std::string(kHistoryHeader) + "\n" + history_line(r) + "\r\n" + history_line(comma) + "\n";
  const std::vector<HistoryRecord> back = parse_history(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], r);
  EXPECT_EQ(back[1], comma);
}

// A damaged or edited history never stops anything: lines that do not read
// are left out, the others kept.
TEST(ParseHistory, SkipsWhatDoesNotRead) {
  const std::string good = "2026-12-03T09:05:07,A,20,10,9,90,0,\"Q:1/2\"";
  const char* const bad[] = {
      "",
      "fecha,ejercicio,ppm,enviados,correctos,porciento,sobrantes,fallos",
      "2026-12-03T09:05:07,A,20,10,9,90,0",             // a field short
      "2026-12-03T09:05:07,A,20,10,11,90,0,\"Q:1/2\"",  // more right than sent
      "2026-12-03T09:05:07,A,veinte,10,9,90,0,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,20,10,9,90,0,\"Q:3/2\"",  // more missed than sent
      "2026-12-03T09:05:07,A,20,10,9,90,0,\"Q1/2\"",
      "2026-12-03T09:05:07,A,20,-10,9,90,0,\"\"",
      "2026-12-03T09:05:07,AB,20,10,9,90,0,\"\"",
      "\"2026-12-03T09:05:07,A,20,10,9,90,0,",   // an open quote
      "2026-12-3T09:05:07,A,20,10,9,90,0,\"\"",  // not a date and time
      "2026-12-03T09:05:07,a,20,10,9,90,0,\"\"",
      "2026-12-03T09:05:07,A,20,10,9,90,0,\"\x1b:1/2\"",  // a control byte
      // Numbers out of sense: a speed no ear follows, counts no session reaches,
      // one too wide for any int, a character listed twice.
      "2026-12-03T09:05:07,A,1500000000,10,9,90,0,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,1000,10,9,90,0,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,20,2000000000,9,90,0,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,20,10,9,90,2000000000,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,20,99999999999999999999,9,90,0,\"Q:1/2\"",
      "2026-12-03T09:05:07,A,20,10,9,90,0,\"B:2000000000/2000000000\"",
      "2026-12-03T09:05:07,A,20,10,9,90,0,\"B:1/2 B:1/2\"",
  };
  std::string text;
  for (const char* line : bad) text += std::string(line) + "\n" + good + "\n";
  EXPECT_EQ(parse_history(text).size(), std::size(bad));
  EXPECT_EQ(parse_history(good).size(), 1u);  // the last line without its line end
}

TEST(RecentCounts, SumsTheLastSessionsOnly) {
  std::vector<HistoryRecord> rs(3);
  rs[0].by_char = {{'Q', {5, 5}}};
  rs[1].by_char = {{'Q', {1, 4}}, {'Z', {0, 3}}};
  rs[2].by_char = {{'Q', {0, 6}}};
  const std::map<char, CharCount> expected = {{'Q', {1, 10}}, {'Z', {0, 3}}};
  EXPECT_EQ(recent_counts(rs, 2), expected);
  EXPECT_EQ(recent_counts(rs, 10).at('Q'), (CharCount{6, 15}));
}

// The largest counts a line may hold, over as many sessions as are summed,
// still add up exactly.
TEST(RecentCounts, TheLargestReadableCountsSumWithoutOverflow) {
  HistoryRecord r;
  r.when = "2026-12-03T09:05:07";
  r.drill = 'A';
  r.wpm = kMaxHistoryWpm;
  r.sent = r.right = kMaxHistoryCount;
  r.per_cent = 100;
  r.by_char = {{'B', {kMaxHistoryCount, kMaxHistoryCount}}};
  std::string text;
  for (int i = 0; i < 10; ++i) text += history_line(r) + "\n";
  const std::vector<HistoryRecord> back = parse_history(text);
  ASSERT_EQ(back.size(), 10u);
  const CharCount sum = recent_counts(back, 10).at('B');
  EXPECT_EQ(sum.sent, 10LL * kMaxHistoryCount);
  EXPECT_EQ(sum.missed, 10LL * kMaxHistoryCount);
}

TEST(AppendSession, WritesTheHeaderOnceAndMendsAMissingLineEnd) {
  MemoryHistoryStore store;
  std::string error;
  ASSERT_TRUE(append_session(store, "first", error));
  ASSERT_TRUE(append_session(store, "second", error));
  EXPECT_EQ(store.text, std::string(kHistoryHeader) + "\nfirst\nsecond\n");

  store.text.pop_back();  // a line end lost (a full disk, an editor)
  ASSERT_TRUE(append_session(store, "third", error));
  EXPECT_EQ(store.text, std::string(kHistoryHeader) + "\nfirst\nsecond\nthird\n");

  // Sessions kept without a header (someone deleted it) get none in the middle.
  MemoryHistoryStore headless;
  headless.text = history_line(sample()) + "\n";
  ASSERT_TRUE(append_session(headless, "next", error));
  EXPECT_EQ(headless.text, history_line(sample()) + "\nnext\n");
}

TEST(AppendSession, AFailedWriteIsReportedNotThrown) {
  MemoryHistoryStore store;
  store.fail = "disco lleno";
  std::string error;
  EXPECT_FALSE(append_session(store, "first", error));
  EXPECT_EQ(error, "disco lleno");
  EXPECT_EQ(store.text, "");
}

// The real store makes its folders, appends, and says why it cannot write.
TEST(FileHistoryStore, MakesTheFolderAppendsAndReportsAnUnwritablePlace) {
  testing::ScratchFolder scratch;
  RealFiles files;
  FileHistoryStore store(files, history_file((scratch.path() / "data").c_str(), "/nowhere"));
  EXPECT_EQ(store.file(), scratch.path() / "data" / "kv37" / "copia.csv");
  EXPECT_EQ(store.read_all(), "");
  std::string error;
  ASSERT_TRUE(append_session(store, "first", error)) << error;
  ASSERT_TRUE(append_session(store, "second", error)) << error;
  EXPECT_EQ(scratch.read("data/kv37/copia.csv"), std::string(kHistoryHeader) + "\nfirst\nsecond\n");

  // A file where the folder should be: no folder can be made there (root too).
  scratch.write("blocked", "x");
  FileHistoryStore blocked(files, scratch.path() / "blocked" / "kv37" / "copia.csv");
  EXPECT_FALSE(append_session(blocked, "first", error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
  EXPECT_EQ(scratch.read("blocked"), "x");

  // A FIFO in the history's place: neither the read nor the write may block.
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
  FileHistoryStore fifo(files, scratch.path() / "fifo");
  EXPECT_EQ(fifo.read_all(), "");
  EXPECT_FALSE(append_session(fifo, "first", error));
  EXPECT_NE(error.find("no es un archivo"), std::string::npos) << error;

  FileHistoryStore nowhere{files, std::filesystem::path()};
  EXPECT_FALSE(nowhere.append("x\n", error));
  EXPECT_FALSE(error.empty());
}

// A history that is there but cannot be read is told, file and reason, by
// the progress report; a session then appends nothing to it, least of all
// a second header.
TEST(FileHistoryStore, AHistoryThatCannotBeReadIsToldAndLeftAlone) {
  testing::ScratchFolder scratch;
  RealFiles files;
  const std::filesystem::path dir = scratch.path();
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "nothing", dir / "dangling");
  std::filesystem::create_symlink(dir / "loop_b", dir / "loop_a");
  std::filesystem::create_symlink(dir / "loop_a", dir / "loop_b");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  {  // over the size limit: sparse, so the test stays quick
    std::filesystem::path big = dir / "big";
    scratch.write("big", std::string(kHistoryHeader) + "\n");
    std::filesystem::resize_file(big, 65u << 20);
  }
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"folder", "es una carpeta"},
               {"dangling", "enlace simb\u00f3lico roto"},
               {"loop_a", "enlaces simb\u00f3licos en bucle"},
               {"fifo", "no es un archivo"},
               {"big", "m\u00e1s de 64 MB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / c.name;
    FileHistoryStore store(files, file);
    std::string text = "x", error;
    EXPECT_FALSE(store.read(text, error));
    EXPECT_EQ(text, "");
    EXPECT_EQ(error, file.string() + ": " + c.reason);

    std::ostringstream out, err;
    EXPECT_NE(print_progress(out, err, store), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "kv37: no se puede leer el historial de copia " + error + "\n");

    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(file, ec);
    const auto size_before = regular ? std::filesystem::file_size(file) : std::uintmax_t{0};
    std::string append_error;
    EXPECT_FALSE(
        append_session(store, "2026-12-03T09:05:07,A,20,10,9,90,0,\"Q:1/2\"", append_error));
    EXPECT_EQ(append_error, error);
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing")) << "nothing made through the link";
    if (size_before > 0) {
      EXPECT_EQ(std::filesystem::file_size(file), size_before);
    }
  }

  // Missing is no fault: there is just no history yet.
  FileHistoryStore fresh(files, dir / "new" / "copia.csv");
  std::string text = "x", error;
  EXPECT_TRUE(fresh.read(text, error));
  EXPECT_EQ(text, "");
  std::ostringstream out, err;
  EXPECT_EQ(print_progress(out, err, fresh), 0);
  EXPECT_NE(out.str().find("Todav\u00eda no hay historial"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

TEST(HistoryFile, FollowsXdgDataHomeThenHome) {
  EXPECT_EQ(history_file("/data", "/home/ana"), "/data/kv37/copia.csv");
  EXPECT_EQ(history_file(nullptr, "/home/ana"), "/home/ana/.local/share/kv37/copia.csv");
  EXPECT_EQ(history_file("", "/home/ana"), "/home/ana/.local/share/kv37/copia.csv");
  // A relative XDG_DATA_HOME is to be ignored.
  EXPECT_EQ(history_file("datos", "/home/ana"), "/home/ana/.local/share/kv37/copia.csv");
  EXPECT_EQ(history_file(nullptr, nullptr), "");
  EXPECT_EQ(history_file(nullptr, ""), "");
}

TEST(ParseCopyMode, OnOffReviewAndTheRest) {
  struct {
    const char* value;
    bool usable;
    CopyMode mode;
  } const cases[] = {{nullptr, true, CopyMode::off},     {"", true, CopyMode::off},
                     {"0", true, CopyMode::off},         {"1", true, CopyMode::copy},
                     {"repaso", true, CopyMode::review}, {"REPASO", true, CopyMode::review},
                     {"si", false, CopyMode::off},       {"2", false, CopyMode::off},
                     {" 1", false, CopyMode::off}};
  for (const auto& c : cases) {
    CopyMode mode = CopyMode::copy;
    EXPECT_EQ(parse_copy_mode(c.value, mode), c.usable) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(mode, c.mode) << (c.value ? c.value : "(unset)");
  }
  EXPECT_EQ(
      copy_mode_notice("si"),
      "KV_COPY=si no se entiende (use 1, repaso, koch o eco): los ejercicios siguen sin practica "
      "de copia.");
}

}  // namespace
}  // namespace kv
