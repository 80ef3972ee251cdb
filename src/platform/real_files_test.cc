/*
 * Runs RealFiles against a real disk: each test fills a ScratchFolder with files, links or FIFOs,
 * calls RealFiles and checks what is then on disk. Listing the folder shows what a save left
 * behind, since its temporary file is made beside the target. The before_sync hook breaks into a
 * save at the point where the temporary has its bytes but the target is still the old file. Tests
 * that end the saving process by a signal do so in a forked child, and the parent reads the exit
 * status before it looks at the folder.
 */
#include "platform/real_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/file_lookup.h"
#include "testing/scratch_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using Problem = FileResult::Problem;

// Sorted, because directory_iterator gives no fixed order and the tests compare whole lists.
// Subfolders are named but not entered.
std::vector<std::string> names(const ScratchFolder& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Permission bits without the file type: a regular file's 0100640 becomes 0640. Links are
// followed, and a failed stat gives 0 because st starts zeroed.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(RealFiles, ReadsOnlyRegularFilesAndNeverBlocksOnTheOthers) {
  ScratchFolder dir;
  RealFiles files;
  dir.write("A.TXT", "CQ\r\n");
  ASSERT_EQ(::mkfifo((dir.path() / "FIFO").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "SUB");
  // A relative link target is resolved from the link's own folder, so the bare name is enough.
  fs::create_symlink("A.TXT", dir.path() / "LINK");
  struct Case {
    fs::path path;
    Problem problem;
    std::string bytes;
  };
  // A.TXT/X goes through a regular file, which fails with ENOTDIR rather than ENOENT; read_file
  // reports both as missing.
  const Case cases[] = {
      {dir.path() / "A.TXT", Problem::none, "CQ\r\n"},
      {dir.path() / "LINK", Problem::none, "CQ\r\n"},
      {dir.path() / "FIFO", Problem::not_a_file, ""},  // no writer: blocking would hang
      {"/dev/zero", Problem::not_a_file, ""},          // endless: reading would never end
      {dir.path() / "SUB", Problem::not_a_file, ""},
      {dir.path() / "NONE", Problem::missing, ""},
      {dir.path() / "A.TXT/X", Problem::missing, ""},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    const FileContents r = files.read_file(c.path, 1000);
    EXPECT_EQ(r.problem, c.problem) << c.path;
    EXPECT_EQ(r.bytes, c.bytes) << c.path;
    EXPECT_EQ(r.ok(), r.reason.empty()) << c.path;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(files.read_file(dir.path() / "FIFO", 10).reason, "Not a regular file");
  EXPECT_EQ(files.read_file(dir.path() / "SUB", 10).reason, "Is a directory");
  // The file holds 4 bytes, so a limit of 3 is refused from its size before any read; a limit of 4
  // would pass.
  EXPECT_EQ(files.read_file(dir.path() / "A.TXT", 3).problem, Problem::too_large);
  EXPECT_EQ(files.kind(dir.path() / "FIFO"), Files::Kind::other);
  EXPECT_EQ(files.kind(dir.path() / "LINK"), Files::Kind::regular);
  EXPECT_EQ(files.kind(dir.path() / "NONE"), Files::Kind::missing);
}

TEST(RealFiles, SaveReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporary) {
  ScratchFolder dir;
  RealFiles files;
  const fs::path p = dir.path() / "S.005";
  ASSERT_TRUE(files.save_file(p, "NEW").ok());
  // The umask can be read only by setting it, so it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 this is 0644. The temporary is created 0600, so the mode must have been
  // set before the rename.
  EXPECT_EQ(mode_of(p), 0666 & ~mask);
  ::chmod(p.c_str(), 0640);
  ASSERT_TRUE(files.save_file(p, "AGAIN").ok());
  EXPECT_EQ(dir.read("S.005"), "AGAIN");
  EXPECT_EQ(mode_of(p), 0640u);
  EXPECT_EQ(names(dir), std::vector<std::string>{"S.005"});
}

// A save by another user who may (root) leaves the file the user's: owner,
// group and permissions as they were.
TEST(RealFiles, SaveKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchFolder dir;
  RealFiles files;
  const fs::path p = dir.path() / "S.005";
  dir.write("S.005", "OLD");
  // Plain numbers will do: chown needs no account behind them.
  ASSERT_EQ(::chown(p.c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  ASSERT_TRUE(files.save_file(p, "NEW").ok());
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 2345u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("S.005"), "NEW");
}

// A save killed outright (SIGKILL, a power cut) leaves its temporary file;
// the next save removes it once it is over a minute old, and only files of
// that very pattern: the name, a dot, six letters and digits.
TEST(RealFiles, TheNextSaveRemovesOldLeftoverTemporaries) {
  ScratchFolder dir;
  dir.write("S.005", "OLD");
  const fs::path p = dir.path() / "S.005";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RealFiles files;
    // SIGKILL cannot be caught, so no stop handler gets to remove the temporary.
    files.before_sync = [](const std::string&) { ::kill(::getpid(), SIGKILL); };
    files.save_file(p, "KILLED");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Shows that the hook ran: a save that returned would have reached _exit(0).
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left = names(dir);
  ASSERT_EQ(left.size(), 2u);
  // The suffix differs from run to run, so the temporary is found as the entry that is not the
  // target.
  const std::string killed = left[0] == "S.005" ? left[1] : left[0];

  // Sets the modification time back, which is what the clean-up compares. Links are not followed,
  // so ageing one leaves the age of S.005 alone.
  const auto age = [&](const std::string& name, int seconds) {
    struct timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << name;
  };
  // Near misses of the pattern, all aged alike so that the name alone decides. S.005Qx3Lm9a has
  // the right length, 12, but no dot after S.005; ZZZZZZ goes because only six lower-case letters
  // count as a word.
  const struct {
    const char* name;
    bool removed;
  } others[] = {
      {"S.005.Qx3Lm9", true},  {"S.005.ZZZZZZ", true},   {"S.005.backup", false},  // a word
      {"S.005.Qx3Lm", false},  {"S.005.Qx3Lm90", false}, {"S.005.Qx-Lm9", false},
      {"T.005.Qx3Lm9", false}, {"S.005Qx3Lm9a", false},
  };
  for (const auto& o : others) {
    dir.write(o.name, "x");
    age(o.name, 120);
  }
  // At 20 seconds it is inside the 60 that protect another process's save.
  dir.write("S.005.Fr3sh1", "a save under way elsewhere");
  age("S.005.Fr3sh1", 20);
  // This name and the link's fit the pattern, but the clean-up takes regular files only and looks
  // at a link itself, not at its target.
  fs::create_directory(dir.path() / "S.005.D1rect");
  fs::create_symlink("S.005", dir.path() / "S.005.L1nk00");
  age("S.005.L1nk00", 120);
  age(killed, 120);

  RealFiles files;
  // The clean-up comes after the rename, so it takes a successful save to trigger it.
  ASSERT_TRUE(files.save_file(p, "NEW").ok());
  EXPECT_EQ(dir.read("S.005"), "NEW");
  const std::vector<std::string> after = names(dir);
  const auto has = [&](const std::string& n) {
    return std::find(after.begin(), after.end(), n) != after.end();
  };
  EXPECT_FALSE(has(killed)) << killed;
  for (const auto& o : others) EXPECT_EQ(has(o.name), !o.removed) << o.name;
  for (const char* kept : {"S.005.Fr3sh1", "S.005.D1rect", "S.005.L1nk00"})
    EXPECT_TRUE(has(kept)) << kept;
}

// The link stays a link and the file it names gets the new bytes, whether
// the link is relative, absolute, chained or points at a file not made yet.
TEST(RealFiles, SaveThroughASymbolicLinkUpdatesItsTarget) {
  ScratchFolder dir;
  RealFiles files;
  fs::create_directory(dir.path() / "real");
  dir.write("real/S.005", "OLD");
  fs::create_symlink("real/S.005", dir.path() / "REL");
  // Two hops: CHAIN leads to REL by an absolute path, and REL to real/S.005 by a relative one.
  fs::create_symlink(dir.path() / "REL", dir.path() / "CHAIN");
  fs::create_symlink("real/NEW.005", dir.path() / "DANGLING");
  for (const char* link : {"REL", "CHAIN"}) {
    // The link's own name is the content, so the bytes left by REL cannot pass for CHAIN's.
    ASSERT_TRUE(files.save_file(dir.path() / link, link).ok()) << link;
    EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
    EXPECT_EQ(dir.read("real/S.005"), link);
  }
  ASSERT_TRUE(files.save_file(dir.path() / "DANGLING", "MADE").ok());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "DANGLING"));
  EXPECT_EQ(dir.read("real/NEW.005"), "MADE");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"CHAIN", "DANGLING", "REL", "real"}));
}

// A file with no write permission is left alone, even by root, whom the
// system would let replace it.
TEST(RealFiles, SaveRefusesAReadOnlyFile) {
  ScratchFolder dir;
  RealFiles files;
  dir.write("S.005", "OLD");
  ::chmod((dir.path() / "S.005").c_str(), 0444);
  // Mode 0444 has none of the 0222 bits, so the save is refused before a temporary is made.
  const FileResult r = files.save_file(dir.path() / "S.005", "NEW");
  EXPECT_EQ(r.problem, Problem::failed);
  EXPECT_EQ(r.reason, "Permission denied");
  EXPECT_EQ(dir.read("S.005"), "OLD");
  EXPECT_EQ(mode_of(dir.path() / "S.005"), 0444u);
  EXPECT_EQ(names(dir), std::vector<std::string>{"S.005"});
}

// Failures at each step leave the old file whole and no temporary file.
TEST(RealFiles, FailedSaveKeepsTheOldFile) {
  ScratchFolder dir;
  dir.write("S.005", "OLD");
  const fs::path p = dir.path() / "S.005";
  {
    // The temporary file vanishes before the rename.
    RealFiles files;
    // The open descriptor still syncs and closes without error; the rename is the step that fails.
    files.before_sync = [](const std::string& temp) { ::unlink(temp.c_str()); };
    const FileResult r = files.save_file(p, "NEW");
    EXPECT_EQ(r.problem, Problem::failed);
    EXPECT_EQ(r.reason, "No such file or directory");
  }
  {
    // A write that stops short: the file size limit stands in for a full disk.
    RealFiles files;
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; ignored, it lets write fail with EFBIG instead.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Of the 9 bytes the first write stores 2 and the next one fails. Only the soft limit is
    // lowered, so it can be raised again.
    small.rlim_cur = 2;
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult r = files.save_file(p, "NEW BYTES");
    // Put back before the checks, because the limit holds for the whole process.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r.reason, "File too large");
  }
  EXPECT_EQ(dir.read("S.005"), "OLD");
  EXPECT_EQ(names(dir), std::vector<std::string>{"S.005"});
  RealFiles files;
  // A save makes no folders, unlike append_file, so creating the temporary fails.
  EXPECT_EQ(files.save_file(dir.path() / "gone" / "S.005", "X").reason,
            "No such file or directory");
}

// A stop signal while the save waits in fsync: the stop path removes the
// temporary file before the process ends.
TEST(RealFiles, SignalDuringASaveLeavesNoTemporaryFile) {
  ScratchFolder dir;
  dir.write("S.005", "OLD");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction sa {};
    // Leaves by _exit, which a signal handler may call and which runs no destructors in the child.
    sa.sa_handler = [](int) {
      remove_unfinished_save();
      ::_exit(3);
    };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    RealFiles files;
    files.before_sync = [](const std::string&) { ::kill(::getpid(), SIGTERM); };
    files.save_file(dir.path() / "S.005", "NEW");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 3 comes from the handler; 0 would mean that the save ran to its end.
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(dir.read("S.005"), "OLD");
  EXPECT_EQ(names(dir), std::vector<std::string>{"S.005"});
}

TEST(RealFiles, AppendMakesTheMissingFolders) {
  ScratchFolder dir;
  RealFiles files;
  const fs::path p = dir.path() / "data" / "kv37" / "copia.csv";
  ASSERT_TRUE(files.append_file(p, "A\n").ok());
  // The folders exist by now, which create_directories does not treat as an error.
  ASSERT_TRUE(files.append_file(p, "B\n").ok());
  EXPECT_EQ(dir.read("data/kv37/copia.csv"), "A\nB\n");
  dir.write("plain", "X");
  // A regular file stands where a folder is needed, so making the folders fails before any open.
  EXPECT_EQ(files.append_file(dir.path() / "plain" / "x.csv", "A").problem, Problem::failed);
}

TEST(RealFiles, FindsANameInAnyCaseOnDisk) {
  ScratchFolder dir;
  RealFiles files;
  dir.write("kv37.hlp", "X");
  dir.write("Notas.txt", "X");
  // Begins like the name looked up below, but the whole name has to match.
  dir.write("NOTAS.TXT.bak", "X");
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(find_file(files, dir.path(), "KV37.HLP"), dir.path() / "kv37.hlp");
  EXPECT_EQ(find_file(files, dir.path(), "notas.TXT"), dir.path() / "Notas.txt");
  EXPECT_EQ(find_file(files, dir.path(), "NADA"), std::nullopt);
}

}  // namespace
}  // namespace kv
