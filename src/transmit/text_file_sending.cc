#include "transmit/text_file_sending.h"

#include "morse/morse_table.h"
#include "morse/sounder.h"
#include "platform/cp437.h"
#include "transmit/send_screen.h"
#include "transmit/text_file.h"

namespace kv {

namespace {

std::string trim_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void new_page(Session& s) {
  Screen& sc = s.screen();
  sc.clear();
  draw_send_status_line(s);
  sc.set_colour(colour::green);
  sc.locate(1, 1);
}

void end_prompt(Session& s) {
  Screen& sc = s.screen();
  sc.set_colour(colour::light_cyan);
  sc.locate(60, 1);
  sc.print(std::string(Screen::kCols, ' '));
  sc.locate(60, 26);
  sc.print("DIGITAR UNA TECLA PARA SEGUIR");
  s.console.wait_seconds_or_key(0);  // the key stays for the menu
}

}  // namespace

std::string text_key(char c) {
  switch (static_cast<unsigned char>(c)) {
    case cp437_byte(U'í'):
      return "I";
    case cp437_byte(U'ó'):
      return "O";
    case cp437_byte(U'ú'):
      return "U";
    case cp437_byte(U'ñ'):
      return "Ñ"_cp437;
    default:
      return upper_ascii(std::string(1, c));
  }
}

void send_text_file(Session& s) {
  Screen& sc = s.screen();
  s.status_colour = colour::brown;
  int text_row = 1;
  sc.set_mode(ScreenMode::text_80x25);
  sc.set_colour(colour::green);
  sc.locate(1, 1);
  const std::string name =
      trim_blanks(s.console.read_line("Digite NOMBRE del texto o <ENTER> SALIR>"));
  const auto lines = read_text_file(s.console.platform().files, s.folder, name);
  if (!lines) return;

  sc.set_mode(ScreenMode::graphics_80x60);
  sc.set_colour(colour::brown);
  for (const std::string& line : *lines) {
    draw_send_status_line(s);
    sc.locate(text_row, 1);
    if (text_row >= kStatusTopRow) {
      new_page(s);
      text_row = 1;
    }
    for (char ch : line) {
      const std::string key = text_key(ch);
      if (s.console.poll_key() == std::string(1, kEscape)) {
        s.console.cut_sound();
        return;
      }
      // A line longer than a row goes on over the next rows, which the next
      // lines overwrite; when it would reach the status block, it continues
      // on a fresh page, from its first row.
      // So does an echo that would start the row under the last one.
      const MorseEntry* entry = s.table->find(key);
      const int width = key == " " ? 1 : entry ? static_cast<int>(entry->echo.size()) : 0;
      if (sc.row() >= kStatusTopRow ||
          (width > 0 && sc.row() == kStatusTopRow - 1 && !sc.fits_on_row(width))) {
        new_page(s);
        text_row = 1;
      }
      if (key == " ") {
        sc.print(" ");
        send_gap(s, s.settings.dot_ticks * s.settings.word_pause);
      }
      send_morse_char(s, key);
    }
    // Each line on its own row, whatever this one spilled below it.
    ++text_row;
  }
  end_prompt(s);
}

}  // namespace kv
