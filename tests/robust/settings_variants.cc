/*
 * Builds the parameter list for a whole-program test from one good settings file. The file is
 * split into its lines, and each variant joins a fresh copy with one line replaced, or only the
 * first lines, so damages never add up. Splitting throws unless the file has exactly the expected
 * lines, which lets the later code index them unchecked.
 */
#include "settings_variants.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/cp437.h"

namespace kv::testing {

namespace {

constexpr int kLines = 35;

// Line numbers count from 1, as in the variant names; lines outside these ranges are damaged as
// text.
bool is_number_line(int n) {
  return n == 4 || n == 5 || n == 6 || n == 9 || n == 10 || (n >= 12 && n <= 18) ||
         (n >= 20 && n <= 27);
}

// Empty lines are kept, but bytes after the last CR LF throw.
std::vector<std::string> split_crlf(const std::string& file) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) throw std::runtime_error("settings file without CR LF ends");
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() != kLines) throw std::runtime_error("settings file without 35 lines");
  return lines;
}

std::string join(const std::vector<std::string>& lines, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += lines[i] + "\r\n";
  return out;
}

// A long text with what trips up readers and printers: commas and quotes
// (item lines), CP437 letters, a tab.
std::string mebibyte_text() {
  const std::string piece = "CQ DE Q0XYZ, \"ESPAÑA\" \t73 "_cp437;
  std::string out;
  while (out.size() < (1u << 20)) out += piece;
  // The last piece may be cut midway, so the length is exactly 1048576 bytes.
  out.resize(1u << 20);
  return out;
}

}  // namespace

std::string delivered_settings() {
  const std::string path = std::string(KV_SOURCE_DIR_DEFAULT) + "/data/settings.005";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<SettingsVariant> settings_variants(const std::string& file) {
  const std::vector<std::string> lines = split_crlf(file);
  std::vector<SettingsVariant> out;
  out.push_back({"as_delivered", file, true, {}});
  // Line n sits at index n - 1: "line16_huge" replaces lines[15] and is marked slow, while
  // "line18_huge" is not.
  auto with_line = [&](int n, const std::string& what, const std::string& text) {
    std::vector<std::string> changed = lines;
    changed[static_cast<size_t>(n - 1)] = text;
    const bool slow = what == "huge" && n >= 14 && n <= 17;  // pauses, dot, dash
    out.push_back({"line" + std::to_string(n) + "_" + what, join(changed, kLines), true, {}, slow});
  };
  const std::string long_text = mebibyte_text();
  for (int n = 1; n <= kLines; ++n) {
    if (is_number_line(n)) {
      with_line(n, "zero", " 0 ");
      with_line(n, "negative", "-7 ");
      with_line(n, "huge", " 1E+38 ");
      with_line(n, "not_a_number", "SETENTA Y TRES");
      with_line(n, "empty", "");
    } else {
      with_line(n, "empty", "");
      with_line(n, "mebibyte", long_text);
    }
  }
  // Keeping 0 lines gives an empty file; keeping 34 drops only the last.
  for (size_t kept = 0; kept < kLines; ++kept)
    out.push_back({"cut_after_line" + std::to_string(kept), join(lines, kept), false,
                   "Input past end of file"});
  // The last line without its line end still counts.
  std::string last_open = join(lines, kLines);
  // Drops the CR LF and half the last line, rounded down: 9 characters would leave 5.
  last_open.resize(last_open.size() - 2 - lines.back().size() / 2);
  out.push_back({"cut_inside_line35", last_open, true, {}});
  return out;
}

}  // namespace kv::testing
