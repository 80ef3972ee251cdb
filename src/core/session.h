// What every drill, screen and sounder call of a program shares: the console,
// the settings record, the page row counter, the status colour, the random
// generator and the folder of the settings file. One per program run; a
// restart builds a new one.
#pragma once

#include <filesystem>

#include "core/practice_settings.h"
#include "core/random_generator.h"
#include "platform/console.h"

namespace kv {

struct MorseTable;
class BandEvents;

struct Session {
  Session(Console& c, const MorseTable& t) : console(c), table(&t) {}

  Console& console;
  const MorseTable* table;  // the practice table in kv37, the transmission one in kv39
  PracticeSettings settings;
  int page_line = 0;
  int status_colour = 0;
  // On the air an Escape must stop the keying at once: the sounder then looks
  // for it before every element and cuts the sound (kv39).
  bool escape_cuts_sound = false;
  RandomGenerator rng;
  std::filesystem::path folder = ".";  // where the settings file is read and written

  // Kept by the drills from one run to the next (a restart clears them).
  float series_code = 0;  // the last character code the random series drew
  // The band conditions while they are on, for the simulator's moments; null when off.
  BandEvents* band = nullptr;

  Screen& screen() { return console.screen(); }
  // Reseeds the generator from the clock (before random choices).
  void seed_random() { rng.seed(console.timer()); }
};

}  // namespace kv
