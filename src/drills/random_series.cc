/*
 * Draws random characters and sounds them one by one, laid out in groups, lines and pages.
 * draw_series_code() redraws until rejected() lets a code through, then applies substitute();
 * run_random_series() keeps the code in s.series_code and counts characters and groups to place
 * the gaps, line ends and page pauses. Its loop returns once draw_series_code() has read Escape.
 */
#include "drills/random_series.h"

#include <string_view>

#include "core/status_line.h"
#include "drills/drill_keys.h"
#include "morse/sounder.h"

namespace kv {

namespace {

constexpr int kGroupLength = 5;
constexpr int kGroupsPerLine = 13;
constexpr int kLinesPerPage = 14;

// Groups 4 and 5 draw from codes 44 to 90. Group 4 drops 11 signs and keeps 36 digits and letters;
// group 5 drops six and keeps 41 codes, '?' (63) among them.
bool rejected(char group, int code) {
  if (group == '4') return (code >= 44 && code <= 47) || (code >= 58 && code <= 64);
  if (group == '5') return (code >= 58 && code <= 62) || code == 64;
  return false;
}

int draw_code(RandomGenerator& rng, char group) {
  switch (group) {
    case '1':
      return rng.uniform('A', 'Z');
    case '2':
      return rng.uniform('0', '9');
    case '3':
      return rng.uniform('+', '/');
    default:
      return rng.uniform(',', 'Z');
  }
}

// Runs after the rejections, so group 5 can give '=' though a drawn one is refused: '-' comes 1
// time in 41 and splits into 1 in 82 each.
int substitute(RandomGenerator& rng, char group, int code) {
  if (group == '3' && code == '+') return rng.uniform(1, 2) == 1 ? '=' : '?';
  if (group == '5' && code == '-') return rng.uniform(1, 2) == 1 ? '=' : '-';
  return code;
}

void start_page(Session& s) {
  show_status_line(s, StatusRow::row30);  // leaves colour 2, the colour of the echo
  s.screen().locate(1, 1);
}

}  // namespace

bool draw_series_code(Session& s, float& code, const std::function<bool(Session&)>& escape) {
  const std::string& g = s.settings.series_group;
  const char group = g.size() == 1 && g[0] >= '1' && g[0] <= '5' ? g[0] : 0;
  int drawn = 0;
  do {
    s.seed_random();
    if (escape(s)) return false;
    // Comes after the Escape check, so a run whose group draws nothing can still be left.
    if (group == 0) return true;
    drawn = draw_code(s.rng, group);
  } while (rejected(group, drawn));
  code = static_cast<float>(substitute(s.rng, group, drawn));
  return true;
}

void run_random_series(Session& s) {
  Screen& sc = s.screen();
  s.page_line = 1;
  sc.clear();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.clear();
  int chars_in_group = 0, groups_in_line = 0;
  start_page(s);
  IdlePacer pacer(s);
  for (;;) {
    ++chars_in_group;
    pacer.pace();
    if (!draw_series_code(s, s.series_code)) return;
    std::string current(1, static_cast<char>(s.series_code));
    if (chars_in_group == kGroupLength + 1) {
      // Every sixth draw only marks the boundary: the character is dropped.
      chars_in_group = 0;
      ++groups_in_line;
      current.clear();
      send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
      sc.print(" ");
      // Thirteen groups of five, each with its blank, fill 78 columns; the fourteenth line goes to
      // the page pause instead.
      if (groups_in_line == kGroupsPerLine && s.page_line < kLinesPerPage) {
        groups_in_line = 0;
        // The blanks do not fit after column 78: they start the next row,
        // and the line end leaves one blank row between lines of groups.
        sc.print_line("    ");
        next_line(s);
      } else if (groups_in_line == kGroupsPerLine) {
        pause_page(s, StatusRow::row30);
        sc.clear();
        groups_in_line = 0;
        s.page_line = 1;
        start_page(s);
      }
    }
    send_morse_char(s, current);
  }
}

}  // namespace kv
