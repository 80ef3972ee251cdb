/*
 * Runs the settings screen as repeated passes: a pass copies the session's settings into a
 * Snapshot, asks one prompt after another and writes the answers straight into the live settings.
 * An empty or refused answer takes the snapshot's value, and the next pass starts from whatever
 * this one left. Between prompts the summary is redrawn from the live settings, which also blanks
 * the prompt rows and puts the cursor in place for the next prompt. Escape at a single-key prompt
 * ends the pass and the loop, and answers already accepted stay.
 */
#include "shell/configure.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "core/number_reading.h"
#include "platform/cp437.h"

namespace kv {

namespace {

// The longest prompt read with this limit takes 54 columns in CP437, so prompt and answer end by
// column 74 of 80.
constexpr size_t kAnswerChars = 20;  // keeps every answer on the prompt row
constexpr int kFirstOfGroup = 31;    // blinking bright white

// What a pass starts from: a refused or empty answer falls back to it.
struct Snapshot {
  explicit Snapshot(const PracticeSettings& p)
      : series_group(p.series_group),
        vary_tone(p.vary_tone),
        vary_speed(p.vary_speed),
        listen_mode(p.listen_mode),
        tone_hz(p.tone_hz),
        char_pause(p.char_pause),
        word_pause(p.word_pause),
        pileup_min_speed(p.pileup_min_speed),
        pileup_max_speed(p.pileup_max_speed),
        pileup_low_hz(p.pileup_low_hz),
        pileup_high_hz(p.pileup_high_hz),
        page_pause(p.page_pause),
        speed(text_speed(p.dot_ticks)) {}
  std::string series_group;
  float vary_tone, vary_speed, listen_mode, tone_hz, char_pause, word_pause;
  float pileup_min_speed, pileup_max_speed, pileup_low_hz, pileup_high_hz, page_pause;
  // Computed from the dot length; the speed prompt turns it back into a dot with dot_for_speed.
  float speed;
};

// Moves to column col of the current row, or of the next one when the
// cursor is already past it.
void tab(Screen& sc, int col) {
  if (sc.col() > col) sc.newline();
  sc.locate(sc.row(), col);
}

void label(Screen& sc, std::string_view text) {
  sc.set_colour(colour::brown);
  sc.print(text);
}

void picture(Screen& sc, std::string_view pic, float value) {
  sc.set_colour(colour::light_cyan);
  sc.print_picture(pic, value);
}

void plain(Screen& sc, float value) {
  sc.set_colour(colour::light_cyan);
  sc.print_number(value);
}

void yes_no(Screen& sc, float flag, std::string_view text) {
  if (flag != 0 && flag != 1) return;  // a value only a damaged file holds: no text
  sc.set_colour(colour::light_cyan);
  sc.print(flag == 1 ? "SI" : "NO");
  label(sc, text);
}

std::string_view mode_text(float mode) {
  // The three texts are padded to 17 characters because the summary is redrawn over itself: a
  // shorter text would leave the tail of a longer one behind. Printed from column 36, they end at
  // 52, before the next tab at 54.
  if (mode == 1) return "QSO's            ";
  if (mode == 2) return "TODO TIPO DE QSO ";
  if (mode == 4) return "PILE-UP          ";
  return "";
}

enum class Key { enter, escape, other };

// Waits for one of `choices` (upper-cased), Enter or Escape; other keys are
// dropped. Returns the choice, or "" with `k` set to enter/escape.
std::string single_key(Session& s, std::string_view choices, Key& k) {
  for (;;) {
    std::string key = upper_ascii(s.console.wait_key());
    // Drops an empty string as well as a longer one, so key[0] below is the whole key.
    if (key.size() != 1) continue;
    if (key[0] == kEnter) {
      k = Key::enter;
      return "";
    }
    if (key[0] == kEscape) {
      k = Key::escape;
      return "";
    }
    if (choices.find(key[0]) != std::string_view::npos) {
      // Must be set here too: run_pass reuses one Key for its prompts, and an enter from the
      // previous prompt would otherwise hide this choice.
      k = Key::other;
      return key;
    }
  }
}

bool blank_only(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// A text prompt: empty keeps `fallback`; otherwise the leading number, and
// `fallback` again when it lies outside lo..hi.
float text_prompt(Session& s, std::string_view prompt, float fallback, float lo, float hi) {
  std::string text = s.console.read_line(prompt, kAnswerChars);
  if (blank_only(text)) return fallback;
  // Text without a number reads as 0, which the 0..99 prompts accept: "abc" stores 0 and "12abc"
  // stores 12, while "120" and "-1" fall back.
  float v = leading_number(text);
  return v < lo || v > hi ? fallback : v;
}

// A numeric prompt: asks again after "Redo from start" until the answer is a
// number (empty is 0). The prompt stays on its row so the screen never scrolls.
float numeric_prompt(Session& s, std::string_view prompt) {
  Screen& sc = s.screen();
  const int row = sc.row();
  for (;;) {
    std::optional<float> v = input_number(s.console.read_line(prompt, kAnswerChars));
    if (v) return *v;
    // The message goes below the prompt, whose own row is then blanked, because read_line prints
    // the prompt again at the cursor and the old answer would show through.
    sc.locate(row + 1, 1);
    sc.print(std::string(79, ' '));
    sc.locate(row + 1, 1);
    sc.print("Redo from start");
    sc.locate(row, 1);
    sc.print(std::string(79, ' '));
    sc.locate(row, 1);
  }
}

// Enter at a numeric prompt arrives here as 0. The callers' lower bounds are 4 or 300, so 0 is
// refused and the old value stays; a bound of 0 would break that.
float in_range_or(float v, float lo, float hi, float fallback) {
  return v < lo || v > hi ? fallback : v;
}

// Summary, colour, line end: where every prompt starts.
void next_prompt(Session& s, int colour) {
  show_settings_summary(s);
  s.screen().set_colour(colour);
  // The summary leaves the cursor on row 19, so this puts the prompt on row 20.
  s.screen().newline();
}

// One pass; false when the user leaves.
bool run_pass(Session& s) {
  PracticeSettings& p = s.settings;
  Screen& sc = s.screen();
  const Snapshot snap(p);
  Key k = Key::other;

  sc.set_mode(ScreenMode::text_80x25);
  sc.set_background(colour::black);
  sc.set_colour(colour::green);
  show_settings_summary(s);

  sc.set_colour(kFirstOfGroup);
  sc.newline();
  tab(sc, 25);
  sc.print("DIGITAR <ESCAPE> SI DESEA ABANDONAR");
  s.console.tone(800, 1);
  // Any key but Escape opens the pass and is used up here; it does not reach the series prompt.
  if (s.console.wait_key() == std::string(1, kEscape)) return false;

  sc.set_colour(colour::green);
  sc.locate(20, 1);
  sc.print_line("GRUPO DE SERIES 1> Solo letras   2> Solo los Nº   3> Solo los Signos!"_cp437);
  sc.print("                4> Letras y Nº   5> Todas las Letras Números y signos"_cp437);
  std::string c = single_key(s, "12345", k);
  if (k == Key::other) p.series_group = c;
  if (k != Key::other) p.series_group = snap.series_group;
  if (k == Key::escape) return false;

  next_prompt(s, 2);
  sc.print("ESCUCHAR: <P>ILE-UP -  <Q>SO's - <T>ODO?");
  c = single_key(s, "PQT", k);
  if (k == Key::escape) return false;
  if (k == Key::enter) p.listen_mode = snap.listen_mode;
  // After Enter c is empty, so none of these three tests matches and the snapshot's mode stands.
  if (c == "P") p.listen_mode = 4;
  if (c == "Q") p.listen_mode = 1;
  if (c == "T") p.listen_mode = 2;

  next_prompt(s, kFirstOfGroup);
  p.page_pause = text_prompt(s, "PAUSA entre cada PAGINA (0 = INFINITA o Máx. 99 seg.)>"_cp437,
                             snap.page_pause, 0, 99);

  next_prompt(s, 2);
  sc.print("TONO DIFERENTE para cadas estación S/N"_cp437);
  c = single_key(s, "SN", k);
  if (k == Key::escape) return false;
  p.vary_tone = k == Key::enter ? snap.vary_tone : c == "S" ? 1.0f : 0.0f;

  next_prompt(s, 2);
  sc.print("VELOCIDAD DIFERENTE para cada estación S/N"_cp437);
  c = single_key(s, "SN", k);
  if (k == Key::escape) return false;
  p.vary_speed = k == Key::enter ? snap.vary_speed : c == "S" ? 1.0f : 0.0f;

  next_prompt(s, kFirstOfGroup);
  p.tone_hz = in_range_or(numeric_prompt(s, "FRECUENCIA del tono (300 - 1600 Hz) Normal=800>"), 300,
                          1600, snap.tone_hz);

  next_prompt(s, 2);
  p.pileup_low_hz =
      in_range_or(numeric_prompt(s, "Frecuencia MINIMA para PILE-UP (300 - 1500 Hz)>"), 300, 1500,
                  snap.pileup_low_hz);

  next_prompt(s, 2);
  float high = numeric_prompt(s, "Frecuencia MAXIMA para PILE-UP (400 - 1600 Hz)>");
  // The lower limit is the minimum just stored, not a fixed number: after a minimum of 300 an
  // answer of 350 is accepted, and the span step below raises it to 400. Enter reads as 0 and
  // keeps the old maximum.
  p.pileup_high_hz = high <= p.pileup_low_hz || high > 1600 ? snap.pileup_high_hz : high;
  // Needed when the old maximum is kept under a new, higher minimum: 1200 with a kept 900 becomes
  // 900..1200. The swap must come before the span test, which expects low <= high.
  if (p.pileup_low_hz > p.pileup_high_hz) std::swap(p.pileup_low_hz, p.pileup_high_hz);
  if (p.pileup_high_hz - p.pileup_low_hz < 100) p.pileup_high_hz = p.pileup_low_hz + 100;

  next_prompt(s, kFirstOfGroup);
  p.char_pause =
      text_prompt(s, "PAUSA entre CARACTERES (Máx. 99) Normal=3>>"_cp437, snap.char_pause, 0, 99);

  next_prompt(s, 2);
  p.word_pause =
      text_prompt(s, "PAUSA entre PALABRAS (Máx. 99) Normal=5)>"_cp437, snap.word_pause, 0, 99);

  next_prompt(s, kFirstOfGroup);
  const float speed =
      in_range_or(numeric_prompt(s, "VELOCIDAD para ESCUCHAR TEXTO (4 - 99>"), 4, 99, snap.speed);
  // A pass that began from a dot of zero or less (a damaged file) has no
  // speed to fall back to: the dot is left as it is rather than made infinite.
  if (speed > 0 && std::isfinite(speed)) dot_for_speed(p, speed);

  next_prompt(s, 2);
  p.pileup_min_speed = in_range_or(numeric_prompt(s, "Velocidad MINIMA para PILE-UP (4 - 98)>"), 4,
                                   98, snap.pileup_min_speed);

  next_prompt(s, 2);
  float max_speed = numeric_prompt(s, "Velocidad MAXIMA para PILE-UP (5 - 99)>");
  // The test against 5 matters for a minimum below 5: with 4 stored, 4.5 would pass the first
  // comparison. An answer equal to the minimum is refused, so 10 and 10 with an old maximum of 20
  // give 10..20.
  p.pileup_max_speed = max_speed <= p.pileup_min_speed || max_speed < 5 || max_speed > 99
                           ? snap.pileup_max_speed
                           : max_speed;
  if (p.pileup_min_speed > p.pileup_max_speed) std::swap(p.pileup_min_speed, p.pileup_max_speed);
  // Reached with equal speeds when a kept maximum matches the minimum: 20 and 20 become 20..21.
  if (p.pileup_max_speed - p.pileup_min_speed < 1) p.pileup_max_speed += 1;
  return true;
}

}  // namespace

void show_settings_summary(Session& s) {
  const PracticeSettings& p = s.settings;
  Screen& sc = s.screen();
  sc.locate(20, 1);
  // 160 blanks from column 1 cover two rows of 80, the prompt row and the one used by "Redo from
  // start".
  sc.print(std::string(160, ' '));
  sc.set_colour(colour::brown);
  sc.locate(3, 25);
  sc.print("CONFIGURACION GENERAL DE PARAMETROS");
  sc.set_colour(colour::light_cyan);
  sc.locate(5, 7);
  sc.print("LA VELOCIDAD ESTA CALCULADA PARA PROCESADOR CON RELOJ DE 18.5 Hz");
  sc.locate(7, 7);
  sc.print("SI UN VALOR NO DESEA SER MODIFICADO DIGITAR <ENTER> PARA SEGUIR!");
  sc.locate(9, 1);
  sc.print_repeat(cp437_byte(U'■'), 80);

  sc.locate(11, 1);
  label(sc, "GRUPO de series> ");
  sc.set_colour(colour::light_cyan);
  sc.print(p.series_group);
  tab(sc, 27);
  label(sc, "FRECUENCIA de Tono>");
  picture(sc, "#### ", p.tone_hz);
  label(sc, "Hz");
  tab(sc, 54);
  label(sc, "PAUSA entre páginas>"_cp437);
  picture(sc, "## ", p.page_pause);
  label(sc, "s");

  // No newline is needed before this label. The "s" above ends at column 77, the 17 characters
  // here do not fit in the rest of the row, and print starts them on the next one. The labels that
  // open rows 13 and 15 rely on the same rule, so changing text widths at the right edge can move
  // the rows.
  label(sc, "PAUSA entre Car.>");
  plain(sc, p.char_pause);
  tab(sc, 27);
  label(sc, "PAUSA entre PALABRAS>");
  plain(sc, p.word_pause);
  tab(sc, 54);
  label(sc, "VELOCIDAD para TEXTO>");
  if (p.dot_ticks > 0) picture(sc, "##", text_speed(p.dot_ticks));

  label(sc, "Vel MINIMA pile-up>");
  picture(sc, "##", p.pileup_min_speed);
  tab(sc, 27);
  label(sc, "Vel MAXIMA pile-up>");
  picture(sc, "##", p.pileup_max_speed);
  tab(sc, 54);
  yes_no(sc, p.vary_tone, " TONOS distintos");
  // Explicit because the row may end early: yes_no prints nothing for a flag other than 0 or 1,
  // and even a full text ends at column 71, where "SI" or "NO" would still fit.
  sc.newline();

  yes_no(sc, p.vary_speed, " VEL. distintas");
  tab(sc, 27);
  label(sc, "ESCUCHAR ");
  sc.set_colour(colour::light_cyan);
  sc.print(mode_text(p.listen_mode));
  tab(sc, 54);
  label(sc, "Tono BAJO pile-up>");
  picture(sc, "#### ", p.pileup_low_hz);
  label(sc, "Hz");

  label(sc, "Tono ALTO pile-up>");
  picture(sc, "#### ", p.pileup_high_hz);
  label(sc, "Hz");
  sc.newline();

  sc.set_colour(colour::light_cyan);
  sc.locate(17, 1);
  sc.print_repeat(cp437_byte(U'■'), 80);
  sc.set_colour(colour::green);
  sc.locate(19, 1);
}

void configure(Session& s) {
  while (run_pass(s)) {
  }
}

}  // namespace kv
