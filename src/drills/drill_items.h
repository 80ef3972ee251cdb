// Drills A, D and P as copy and echo practice run them: what an item is and
// how the score row and the summary name it, the pages the items go on, and
// the screen they open.
#pragma once

#include "core/session.h"
#include "drills/copy_round.h"
#include "drills/slot_page.h"
#include "platform/cp437.h"

namespace kv {

inline constexpr CopyItemKind kSeriesItems{
    .drill = 'A',
    // Two more than the group, so that characters heard twice count as extra;
    // the last group of a row still ends within the screen.
    .max_copy = SeriesPage::kGroupLength + 2,
    .blank_ends = true,
    .items = "GRUPOS",
    .items_right = "GRUPOS CORRECTOS",
    .title = "SERIES ALEATORIAS",
};
inline constexpr CopyItemKind kCallsignItems{
    .drill = 'D',
    .max_copy = 10,  // the longest callsign
    .blank_ends = true,
    .items = "INDICATIVOS",
    .items_right = "INDICATIVOS CORRECTOS",
    .title = "SEÑALES DISTINTIVAS"_cp437,
};
inline constexpr CopyItemKind kWordItems{
    .drill = 'P',
    .max_copy = 19,  // the slot of 20 columns less one
    .blank_ends = false,
    .items = "PALABRAS",
    .items_right = "PALABRAS CORRECTAS",
    .title = "PAISES CIUDADES NOMBRES",
};

// The slot pages of D and P.
inline SlotPage callsign_page() {
  return SlotPage(7, 11);
}
inline SlotPage word_page() {
  return SlotPage(4, 20);
}

// Graphics mode, cleared in the drills' colour.
inline void open_drill_screen(Session& s) {
  Screen& sc = s.screen();
  sc.clear();
  sc.set_mode(ScreenMode::graphics_80x30);
  sc.set_colour(kDrillColour);
  sc.clear();
}

}  // namespace kv
