// The block-character frame of the two program menus on the 80x30 screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace kv {

// Rows 1, 3, 28 and 30 full bars of `block` in frame_colour, the side bars of
// rows 4-27, the caller's row 2 ends, and on row 29 the 73-character banner
// in banner_colour. Nothing scrolls.
void draw_menu_frame(Screen& screen, uint8_t block, int frame_colour, int banner_colour,
                     std::string_view banner);

}  // namespace kv
