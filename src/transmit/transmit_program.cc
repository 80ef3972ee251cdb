#include "transmit/transmit_program.h"

#include <string>

#include "core/settings_file.h"
#include "morse/sounder.h"
#include "transmit/transmit_menu.h"

namespace kv {

// Lower-case letters, which typed keys cannot give while Caps Lock is on.
void program_function_keys(Console& console) {
  const char* const kCodes = "jklmnopqrstu";
  for (int n = 1; n <= 12; ++n) console.program_function_key(n, std::string(1, kCodes[n - 1]));
}

int run_transmit_program(Console& console, const std::filesystem::path& folder) {
  for (;;) {
    // A restart (R) builds everything afresh from the file.
    TransmitSession t(console);
    t.session.folder = folder;
    t.session.settings = load_settings(console.platform().files, folder);
    program_function_keys(console);
    t.saved_tone_hz = t.session.settings.tone_hz;
    t.saved_pileup_min_speed = t.session.settings.pileup_min_speed;
    tell_speed(t.session);
    if (transmit_menu(t) == MenuResult::leave) return 0;
  }
}

int run_transmit_program(Platform& platform, const std::filesystem::path& folder) {
  Console console(platform);
  return run_transmit_program(console, folder);
}

}  // namespace kv
