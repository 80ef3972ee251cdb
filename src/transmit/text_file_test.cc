/*
 * These tests check how file text becomes lines and how a typed name is matched to a file in one
 * folder. The line tests pass strings straight to text_lines. The lookup and reading tests go
 * through FakeFiles and FakeFolder, so they can build any mix of names, folders and special files
 * and then look for side effects.
 */
#include "transmit/text_file.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "testing/fake_files.h"

namespace kv {
namespace {

using testing::FakeFiles;
using testing::FakeFolder;
namespace fs = std::filesystem;

TEST(TextLines, CrLfLfOrCrAndNoEmptyLineAfterTheLastLineEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(text_lines("CQ\r\nDE\r\n"), (V{"CQ", "DE"}));
  EXPECT_EQ(text_lines("CQ\nDE"), (V{"CQ", "DE"}));
  EXPECT_EQ(text_lines("CQ\n\nDE\n"), (V{"CQ", "", "DE"}));
  // Files from old Macs end lines in a lone CR: words must not run together.
  EXPECT_EQ(text_lines("CQ\rDE\r"), (V{"CQ", "DE"}));
  // The first CR ends A and the second ends an empty line. CR LF after B is one line end, so the
  // LF that follows adds one empty line, and C counts without any line end.
  EXPECT_EQ(text_lines("A\r\rB\r\n\nC"), (V{"A", "", "B", "", "C"}));
  EXPECT_EQ(text_lines(""), V{});
}

TEST(TextLines, Utf8AndCp437ReadAlike) {
  EXPECT_EQ(text_lines("canción\r\n"), std::vector<std::string>{"canción"_cp437});
  EXPECT_EQ(text_lines("canción\r\n"_cp437), std::vector<std::string>{"canción"_cp437});
}

struct Lookup {
  const char* name;
  std::vector<std::string> files;  // created in the folder, each "X"
  std::string typed;
  std::string found;  // file name found, "" when refused
};

class FindTextFile : public ::testing::TestWithParam<Lookup> {};

TEST_P(FindTextFile, ExactThenUniqueCaseInsensitiveMatch) {
  const Lookup& c = GetParam();
  FakeFiles files;
  FakeFolder dir{files};
  for (const auto& f : c.files) dir.write(f, "X");
  // The folder sub and the special FIFO.TXT are there in each case, so that SUB, sub/IN.TXT and
  // FIFO.TXT are refused although they exist. They are the two extra names counted below.
  dir.write("sub/IN.TXT", "X");
  files.make_special(dir.path() / "FIFO.TXT");
  const auto found = find_text_file(dir.files, dir.path(), c.typed);
  EXPECT_EQ(found ? found->filename().string() : "", c.found);
  // Nothing was created, renamed or removed.
  EXPECT_EQ(files.names_in(dir.path()).size(), c.files.size() + 2);
  EXPECT_EQ(files.saves, 0);
}

// An exact name wins even where two names match in any case. ABCDEFGH.TXT has 8 + 1 + 3 = 12
// characters, and one letter more is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, FindTextFile,
    ::testing::Values(
        Lookup{"Exact", {"cq.txt", "CQ.TXT"}, "cq.txt", "cq.txt"},
        Lookup{"UpperCaseFindsTheOnlyMatch", {"cq.txt"}, "CQ.TXT", "cq.txt"},
        Lookup{"TwoMatchesDecideNothing", {"cq.txt", "Cq.txt"}, "CQ.TXT", ""},
        Lookup{"Missing", {"cq.txt"}, "QRZ.TXT", ""},
        Lookup{"UpperEnyeFindsAUtf8Name", {"españa.txt"}, "ESPAÑA.TXT"_cp437, "españa.txt"},
        Lookup{"TwelveCharactersAllowed", {"ABCDEFGH.TXT"}, "ABCDEFGH.TXT", "ABCDEFGH.TXT"},
        Lookup{"ThirteenRefusedEvenIfItExists", {"ABCDEFGHI.TXT"}, "ABCDEFGHI.TXT", ""},
        Lookup{"Empty", {"cq.txt"}, "", ""}, Lookup{"FolderIsNoFile", {}, "SUB", ""},
        Lookup{"NoPathIntoAFolder", {}, "sub/IN.TXT", ""},
        Lookup{"FifoIsNoFile", {}, "FIFO.TXT", ""}, Lookup{"FifoInAnyCase", {}, "fifo.txt", ""},
        Lookup{"NoPathOutOfTheFolder", {}, "../IN.TXT", ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(ReadTextFile, EmptyFileIsRefused) {
  FakeFiles files;
  FakeFolder dir{files};
  dir.write("EMPTY.TXT", "");
  EXPECT_FALSE(read_text_file(dir.files, dir.path(), "EMPTY.TXT"));
  dir.write("ONE.TXT", "\r\n");
  // A lone line end is one empty line, not an empty file.
  EXPECT_EQ(read_text_file(dir.files, dir.path(), "ONE.TXT"), std::vector<std::string>{""});
}

}  // namespace
}  // namespace kv
