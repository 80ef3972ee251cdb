#include "platform/file_lookup.h"

#include <gtest/gtest.h>

#include "testing/fake_files.h"

namespace kv {
namespace {

// The one rule of the help viewer and kv39's T: the exact name when
// anything stands under it, else the one regular file equal but for case.
TEST(FindFile, ExactFirstThenTheOneRegularFileInAnyCase) {
  testing::FakeFiles files;
  for (const char* p : {"w/notas.txt", "w/Dos.txt", "w/DOS.TXT", "w/docs/Lista.TXT", "w/señal.txt"})
    files.write(p, "X");
  files.make_special("w/tubo");
  files.make_special("w/FIFO.TXT");
  struct Case {
    const char* name;
    const char* found;  // "" when nothing
  } const cases[] = {
      {"notas.txt", "w/notas.txt"},
      {"NOTAS.TXT", "w/notas.txt"},
      {"Dos.txt", "w/Dos.txt"},  // exact wins over the other match
      {"dos.txt", ""},           // two in any case: the name does not decide
      {"docs/LISTA.txt", "w/docs/Lista.TXT"},
      {"SEÑAL.TXT", "w/señal.txt"},
      {"tubo", "w/tubo"},  // exact: the reader then says it is no file
      {"fifo.txt", ""},    // in any case only regular files count
      {"nada.txt", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto found = find_file(files, "w", c.name);
    EXPECT_EQ(found ? found->string() : "", c.found) << c.name;
  }
}

}  // namespace
}  // namespace kv
