/*
 * Paints the frame from top to bottom, partly by position and partly by cursor flow: rows 29 and
 * 30 have no locate of their own and rely on each full 80-column row leaving the next print at the
 * start of the row below.
 */
#include "core/menu_frame.h"

#include <string>

namespace kv {

namespace {
constexpr size_t kBannerWidth = 73;
}

void draw_menu_frame(Screen& screen, uint8_t block, int frame_colour, int banner_colour,
                     std::string_view banner) {
  const std::string side(2, static_cast<char>(block));
  screen.set_colour(frame_colour);
  screen.locate(1, 1);
  screen.print_repeat(block, 80);
  screen.newline();
  screen.print(side + " ");
  screen.locate(2, 78);
  screen.print(" " + side);
  screen.locate(3, 1);
  screen.print_repeat(block, 80);
  for (int row = 4; row <= 27; ++row) {
    screen.locate(row, 1);
    screen.print(side);
    screen.locate(row, 79);
    screen.print(side);
  }
  screen.locate(28, 1);
  screen.print_repeat(block, 80);
  // The banner is padded or cut to its width so the frame always closes.
  std::string text(banner.substr(0, kBannerWidth));
  // Row 29 must come to 80 cells, 2 + 1 + 73 + 2 + 2, or the closing bar would start in the wrong
  // column.
  text.resize(kBannerWidth, ' ');
  screen.print(side + " ");
  screen.set_colour(banner_colour);
  screen.print(text);
  screen.set_colour(frame_colour);
  screen.print("  " + side);
  screen.print_repeat(block, 80);
}

}  // namespace kv
