/*
 * Runs the settings copy on real scratch folders, one as the user's and one as the delivered
 * folder. The fixture puts a small delivered file in place, and each test changes one of the two
 * folders before calling init(). Besides the status, the tests look at what stands on disk
 * afterwards and at which of the two streams got the message.
 */
#include "core/delivered_files.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/settings_file.h"
#include "testing/fake_files.h"
#include "testing/scratch_folder.h"

namespace kv {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

// The last part of the path is dropped by its text alone, so these folders need not exist.
TEST(DeliveredFolder, IsShareKv37BesideTheProgramsFolder) {
  EXPECT_EQ(delivered_folder("/usr/bin"), fs::path("/usr/share/kv37"));
  EXPECT_EQ(delivered_folder("/home/op/kv37/build/bin"),
            fs::path("/home/op/kv37/build/share/kv37"));
  EXPECT_EQ(delivered_folder(""), fs::path());
}

struct InitTest : ::testing::Test {
  InitTest() { delivered.write(kDeliveredSettings, "delivered\r\nsettings\r\n"); }
  // Empties both streams first, so a test that calls it repeatedly sees only the messages of the
  // last run.
  int init() {
    out.str("");
    err.str("");
    return init_settings_file(here.path(), delivered.path(), out, err);
  }
  ScratchFolder here, delivered;
  std::ostringstream out, err;
};

TEST_F(InitTest, CopiesTheDeliveredFileUnderItsNameAndSaysWhere) {
  ASSERT_EQ(init(), 0) << err.str();
  EXPECT_EQ(here.read(settings_file_name()), "delivered\r\nsettings\r\n");
  EXPECT_EQ(err.str(), "");
  // The message shows the resolved folder, so the scratch path is resolved too before it is looked
  // for.
  EXPECT_NE(out.str().find(fs::canonical(here.path()).string()), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Q0XYZ???.005"), std::string::npos) << out.str();
  // The name's 0xFF bytes never reach the terminal.
  EXPECT_EQ(out.str().find('\xFF'), std::string::npos);
  // What it wrote is a settings file the programs read.
  delivered.write(kDeliveredSettings, settings_file_text(PracticeSettings{}));
  // The first copy has to go, or the second init() would refuse to replace it.
  fs::remove(here.path() / settings_file_name());
  ASSERT_EQ(init(), 0);
  testing::FakeFiles files;
  files.write(fs::path("w") / settings_file_name(), here.read(settings_file_name()));
  EXPECT_NO_THROW(load_settings(files, "w"));
}

// What the user saved is never replaced, whatever stands under the name.
TEST_F(InitTest, RefusesToReplaceAnythingUnderTheName) {
  const auto target = here.path() / settings_file_name();
  // Three things may hold the name: a file, a directory, and a link to nothing, which a check that
  // follows links would miss.
  for (int kind = 0; kind < 3; ++kind) {
    fs::remove_all(target);
    if (kind == 0) here.write(settings_file_name(), "mine");
    if (kind == 1) fs::create_directory(target);
    if (kind == 2) fs::create_symlink(here.path() / "nowhere", target);
    EXPECT_EQ(init(), 1) << kind;
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("ya hay un archivo de parametros"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("no se cambia"), std::string::npos) << err.str();
  }
  fs::remove_all(target);
  here.write(settings_file_name(), "mine");
  init();
  EXPECT_EQ(here.read(settings_file_name()), "mine");
}

TEST_F(InitTest, NoDeliveredFileIsAnErrorThatCreatesNothing) {
  fs::remove(delivered.path() / kDeliveredSettings);
  EXPECT_EQ(init(), 1);
  EXPECT_NE(err.str().find((delivered.path() / kDeliveredSettings).string()), std::string::npos);
  // The source is read before the target is created, so the folder stays empty.
  EXPECT_TRUE(fs::is_empty(here.path()));
}

TEST_F(InitTest, AFolderThatCannotBeWrittenGetsTheReason) {
  std::ostringstream o, e;
  // Nothing is found under the name in a folder that does not exist, so the run gets as far as
  // creating the file, and the system's reason comes from there.
  EXPECT_EQ(init_settings_file(here.path() / "gone", delivered.path(), o, e), 1);
  EXPECT_NE(e.str().find("No such file or directory"), std::string::npos) << e.str();
  EXPECT_EQ(o.str(), "");
}

}  // namespace
}  // namespace kv
