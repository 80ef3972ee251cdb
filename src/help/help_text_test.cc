// The help delivered with the suite must show whole in the pager's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "help/help_file.h"
#include "help/help_lines.h"

namespace kv {
namespace {

// Without KV_SOURCE_DIR the path is relative to the current directory, so the test must then be
// run from the source root.
std::filesystem::path delivered_help() {
  const char* source = std::getenv("KV_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "data" / "KV37.HLP";
}

TEST(DeliveredHelpTest, EveryLineFitsAndEndsInCrLf) {
  std::ifstream in(delivered_help(), std::ios::binary);
  ASSERT_TRUE(in) << delivered_help();
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  // With an LF as the last byte, the search in the loop finds one from every start it can reach.
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  size_t start = 0;
  int line = 1;
  while (start < bytes.size()) {
    const size_t lf = bytes.find('\n', start);
    ASSERT_NE(lf, std::string::npos) << "line " << line;
    // An LF right at the start of a line would make lf - 1 point into the line before, or below
    // zero on the first line. An empty line passes, as its CR puts lf at start + 1.
    ASSERT_GT(lf, start) << "line " << line << " has no CR";
    ASSERT_EQ(bytes[lf - 1], '\r') << "line " << line;
    // The length leaves out the CR: for "AB\r\n" at 0, lf is 3 and the text is 2 bytes.
    const std::string text = bytes.substr(start, lf - 1 - start);
    EXPECT_LE(text.size(), 78u) << "line " << line;
    // A lone CR would split the line and Ctrl-Z would end the text early; a tab widens when shown,
    // which would upset the 78-byte count.
    EXPECT_EQ(text.find_first_of(std::string("\t\x1A\r", 3)), std::string::npos) << "line " << line;
    start = lf + 1;
    ++line;
  }
}

TEST(DeliveredHelpTest, LoadsEveryLine) {
  std::ifstream in(delivered_help(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HelpLines lines;
  // The largest size_t as the limit keeps the memory check out of this test.
  ASSERT_EQ(load_help_text(bytes, lines, static_cast<size_t>(-1)), HelpLoad::ok);
  // Counting LFs gives the number of lines because the test above holds the file to CR LF ends,
  // with one after the last line too.
  EXPECT_EQ(lines.size(), static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
}

}  // namespace
}  // namespace kv
