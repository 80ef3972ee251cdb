/*
 * Runs the help program from finding the file to restoring the screen. run_help_viewer reads the
 * file, falling back to the installed copy or a typed name, then draws the frame and hands the
 * lines to a HelpPager until Escape. A single HelpLoad value carries the outcome through these
 * steps: not_found is settled before the frame is drawn, while the other failures are shown inside
 * it. All drawing goes to the console's Screen, which reaches the display when a key is waited for
 * or present is called.
 */
#include "help/help_viewer.h"

#include "help/help_file.h"
#include "help/help_lines.h"
#include "help/help_pager.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace kv {

namespace {
constexpr int kBlack = 0, kBlue = 1, kCyan = 3, kLightGrey = 7, kYellow = 14;
constexpr int kNameCol = 34;
constexpr size_t kTypedNameMax = 50;

const char kBanner[] = "KV37 AYUDA   FLECHAS LINEA   RE PAG AV PAG PAGINA   INICIO FIN   ESC SALIR";

// A long path would run off the bar: its end says more than its start.
std::string fit_name(std::string shown) {
  // Columns 34 to 80 leave 47 places. A 64-byte name becomes "..." and its last 44 bytes.
  const size_t room = static_cast<size_t>(Screen::kCols - kNameCol + 1);
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return shown;
}

// The message stays on the plain terminal after the program ends; a name
// given as an argument is reported without ever taking the terminal over.
void report_not_found(Console& console, const std::string& shown, bool show_screen) {
  Screen& screen = console.screen();
  screen.newline();
  screen.print("NO UBICADO " + shown);
  screen.newline();
  if (show_screen) console.present();
  // Each message is a line of its own: the first is the empty line.
  console.platform().display.leave_message("");
  console.platform().display.leave_message("NO UBICADO " + shown);
}

// The positions count from the corner of the whole screen, so this has to run before a pager
// narrows the window.
void report_and_wait(Console& console, const std::string& first, const std::string& shown) {
  Screen& screen = console.screen();
  screen.locate(10, 20);
  screen.print(first + shown);
  screen.locate(12, 20);
  screen.print("DIGITAR TECLA ");
  console.wait_key();
}
}  // namespace

std::string first_word(std::string_view line) {
  // The cast matters where char is signed: CP437 letters from 0x80 up would be negative there and
  // would count as breaks.
  auto is_break = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t start = 0;
  while (start < line.size() && is_break(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !is_break(line[end])) ++end;
  // For a line of blanks both indexes reach its end, which gives an empty word.
  return std::string(line.substr(start, end - start));
}

void draw_help_frame(Screen& screen, bool colour, std::string_view shown_name) {
  screen.set_background(kBlack);
  screen.clear();
  if (colour) {
    screen.set_background(kBlue);
    screen.clear();
    screen.set_background(kCyan);
    screen.set_colour(kYellow);
  }
  // The inserted row takes the current background across its full width, so the bar is coloured
  // beyond its text.
  screen.insert_line(1);
  screen.locate(1, kNameCol);
  screen.print(fit_name(std::string(shown_name)));
  screen.insert_line(24);
  // The banner is 74 bytes without its closing NUL, so it starts at (80 - 74) / 2 + 1 = 4.
  screen.locate(24, (Screen::kCols - static_cast<int>(sizeof kBanner - 1)) / 2 + 1);
  screen.print(kBanner);
  screen.set_background(colour ? kBlue : kBlack);
  // A second insertion at row 24 pushes the finished key bar down to row 25 and leaves row 24
  // empty, in the window's background.
  screen.insert_line(24);
  if (colour) {
    // Light grey on blue stays in force for the pager's text; the yellow was for the bars.
    screen.set_colour(kLightGrey);
    return;
  }
  const auto rule = [&](int row, uint8_t left, uint8_t right) {
    screen.locate(row, 1);
    screen.print(std::string(1, static_cast<char>(left)) + std::string(78, U'═'_cp437) +
                 std::string(1, static_cast<char>(right)));
  };
  rule(2, cp437_byte(U'╒'), cp437_byte(U'╕'));
  for (int row = 3; row <= 23; ++row) {
    screen.locate(row, 1);
    screen.print("│"_cp437);
    screen.locate(row, 80);
    screen.print("│"_cp437);
  }
  rule(24, cp437_byte(U'╘'), cp437_byte(U'╛'));
}

int run_help_viewer(Platform& platform, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, size_t memory_limit_bytes,
                    const std::filesystem::path& installed_folder) {
  Console console(platform);
  Screen& screen = console.screen();
  screen.set_mode(ScreenMode::text_80x25);

  std::string name = args.empty() ? kDefaultHelpFile : args[0];
  std::string shown = text_to_cp437(name);
  std::string bytes;
  HelpLoad load = read_help_file(platform.files, folder, name, memory_limit_bytes, bytes);
  // The installed copy replaces only a missing default file. One that is present but fails to read
  // is reported, and a name given as an argument does not come here.
  if (load == HelpLoad::not_found && args.empty() && !installed_folder.empty()) {
    load = read_help_file(platform.files, installed_folder, name, memory_limit_bytes, bytes);
  }
  // Each return in this block comes before the cursor is hidden, so there is nothing to restore.
  if (load == HelpLoad::not_found) {
    if (!args.empty()) {
      report_not_found(console, shown, false);
      return 0;
    }
    screen.newline();
    shown = first_word(console.read_line("ARCHIVO? >  ", kTypedNameMax));
    // Enter alone, or only blanks, ends the program without a message.
    if (shown.empty()) return 0;
    name = cp437_to_utf8(shown);  // typed in CP437, named on disk in UTF-8
    load = read_help_file(platform.files, folder, name, memory_limit_bytes, bytes);
    if (load == HelpLoad::not_found) {
      report_not_found(console, shown, true);
      return 0;
    }
  }

  const bool saved_cursor_visible = screen.cursor_visible();
  screen.set_cursor_visible(false);
  draw_help_frame(screen, platform.display.has_colours(), shown);

  HelpLines lines;
  // Splitting into lines can fail as well, so its result replaces load and the branches below
  // serve both steps.
  if (load == HelpLoad::ok) load = load_help_text(bytes, lines, memory_limit_bytes);
  bytes = std::string();
  if (load == HelpLoad::read_error) {
    report_and_wait(console, "ERROR LEYENDO DISCO", shown);
  } else if (load == HelpLoad::too_large) {
    report_and_wait(console, "MEMORIA INSUFICIENTE PARA ", shown);
  } else {
    HelpPager pager(screen, lines);
    pager.start();
    // The pager changes the Screen only; the effect of a key is shown by the next wait_key.
    while (pager.handle_key(console.wait_key())) {
    }
  }

  screen.set_colour(kLightGrey);
  screen.set_background(kBlack);
  // clear works within the window, so the pager's window must be lifted first or the bars and
  // frame would stay. The colours are set before it because the cleared cells take the background.
  screen.reset_window();
  screen.clear();
  screen.set_cursor_visible(saved_cursor_visible);
  // No key wait follows, so the cleared screen has to be presented here.
  console.present();
  return 0;
}

}  // namespace kv
