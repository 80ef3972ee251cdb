/*
 * Plays typed keys through configure() on a fake platform and checks the settings and the screen
 * it leaves. Pass holds the answers of one whole pass and joins them in prompt order, so a test
 * fills in just the fields it is about. ConfigFixture then either ends the run with Escape at the
 * next gate, or lets the keys run out so that a prompt can be examined while it waits. The tables
 * cover refused answers, the swap of low and high and the minimum spans, all measured against
 * start_settings().
 */
#include "shell/configure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "platform/number_format.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::KeyboardExhausted;

// Strings at namespace scope are initialised in order of definition, so these must stay above the
// key sequences built from them further down.
const std::string kEsc = "\x1b", kCr = "\r";

PracticeSettings start_settings() {
  PracticeSettings s = testing::test_settings();
  // Not the 800 that the prompt calls normal, so finding 700 after a pass shows that the old value
  // was kept.
  s.tone_hz = 700;
  dot_for_speed(s, 15);
  s.listen_mode = 2;
  s.vary_tone = 1;
  s.pileup_low_hz = 500;
  s.pileup_high_hz = 900;
  return s;
}

// The keys of one whole pass, prompt by prompt, in the screen's order.
struct Pass {
  // The fields for single-key prompts default to Enter itself, because those prompts take one key
  // and no line end. Giving such a field a value replaces the Enter: series = "3" types just 3.
  std::string gate = "x", series = kCr, mode = kCr, page = "", tones = kCr, speeds = kCr;
  // Typed answers default to empty and keys() adds the line end after them. An untouched Pass is
  // therefore "x" followed by 13 Enters, one for each prompt after the gate. A new prompt in
  // run_pass needs its keys at the same place here, or the later answers go to the wrong prompts.
  std::string tone = "", low = "", high = "", chr = "", word = "", speed = "", min = "", max = "";
  std::string keys() const {
    return gate + series + mode + page + kCr + tones + speeds + tone + kCr + low + kCr + high +
           kCr + chr + kCr + word + kCr + speed + kCr + min + kCr + max + kCr;
  }
};

struct ConfigFixture {
  ConfigFixture() : s(p.console, practice_table()) { s.settings = start_settings(); }
  // Runs the passes, then Escape at the next gate.
  void run(const std::vector<Pass>& passes) {
    for (const Pass& pass : passes) p.keyboard.type(pass.keys());
    p.keyboard.type(kEsc);
    configure(s);
    // Keys left over would mean that configure returned before the gate where the final Escape was
    // due.
    EXPECT_TRUE(p.keyboard.empty());
  }
  // Runs until the keys are used up, so a test can look at a waiting prompt.
  void run_until_waiting(const std::string& keys) {
    // configure does not return while it waits for a key, so the fake keyboard's exception is the
    // way out; the screen keeps the prompt as it stood.
    p.keyboard.idle_limit = testing::seconds(5);
    p.keyboard.type(keys);
    EXPECT_THROW(configure(s), KeyboardExhausted);
  }
  // Must be declared before s: members are built in this order, and the Session is constructed
  // from p.console.
  FakePlatform p;
  Session s;
};

// Builds an expected row from left to right by nesting, the innermost call being the leftmost
// text. The row so far is padded to col - 1 characters: at(5, "X", "ab") gives "ab", two blanks
// and "X". A row already longer than that is cut.
std::string at(int col, std::string_view text, std::string row = "") {
  row.resize(static_cast<size_t>(col - 1), ' ');
  return row + std::string(text);
}

TEST(SettingsSummary, RowsAndColours) {
  ConfigFixture f;
  Screen& sc = f.p.screen();
  sc.set_mode(ScreenMode::text_80x25);
  sc.locate(20, 1);
  // Leftover text on row 20, so that the check for an empty row 20 below proves the summary blanks
  // it.
  sc.print("old prompt");
  show_settings_summary(f.s);
  const std::string squares(80, U'■'_cp437);
  EXPECT_EQ(f.p.row(3), at(25, "CONFIGURACION GENERAL DE PARAMETROS"));
  EXPECT_EQ(f.p.row(5), at(7, "LA VELOCIDAD ESTA CALCULADA PARA PROCESADOR CON RELOJ DE 18.5 Hz"));
  EXPECT_EQ(f.p.row(7), at(7, "SI UN VALOR NO DESEA SER MODIFICADO DIGITAR <ENTER> PARA SEGUIR!"));
  EXPECT_EQ(f.p.row(9), squares);
  EXPECT_EQ(f.p.row(11), at(54, "PAUSA entre páginas> 5 s"_cp437,
                            at(27, "FRECUENCIA de Tono> 700 Hz", "GRUPO de series> 1")));
  EXPECT_EQ(f.p.row(12), at(54, "VELOCIDAD para TEXTO>15",
                            at(27, "PAUSA entre PALABRAS> 5", "PAUSA entre Car.> 3")));
  EXPECT_EQ(f.p.row(13),
            at(54, "SI TONOS distintos", at(27, "Vel MAXIMA pile-up>25", "Vel MINIMA pile-up>10")));
  EXPECT_EQ(f.p.row(14), at(54, "Tono BAJO pile-up> 500 Hz",
                            at(27, "ESCUCHAR TODO TIPO DE QSO", "NO VEL. distintas")));
  EXPECT_EQ(f.p.row(15), "Tono ALTO pile-up> 900 Hz");
  EXPECT_EQ(f.p.row(17), squares);
  // The row was overwritten with blanks and still compares equal to "", so expected rows are
  // written without trailing blanks.
  EXPECT_EQ(f.p.row(20), "");
  EXPECT_EQ(f.p.row(21), "");
  EXPECT_EQ(sc.row(), 19);
  EXPECT_EQ(sc.col(), 1);
  EXPECT_EQ(sc.colour(), 2);
  // Labels in 6, values in 11.
  EXPECT_EQ(sc.at(3, 25).fg, 6);
  EXPECT_EQ(sc.at(5, 7).fg, 11);
  EXPECT_EQ(sc.at(9, 1).fg, 11);
  EXPECT_EQ(sc.at(11, 1).fg, 6);
  EXPECT_EQ(sc.at(11, 18).fg, 11);
  // The label fills columns 27 to 45 and the picture "#### " columns 46 to 50, so " 700 " has its
  // last digit at 49 and "Hz" starts at 51.
  EXPECT_EQ(sc.at(11, 49).fg, 11);  // tone digits
  EXPECT_EQ(sc.at(11, 51).fg, 6);   // "Hz"
  EXPECT_EQ(sc.at(12, 19).fg, 11);  // char pause value
  EXPECT_EQ(sc.at(13, 54).fg, 11);  // "SI"
  EXPECT_EQ(sc.at(13, 57).fg, 6);   // "TONOS"
  EXPECT_EQ(sc.at(14, 36).fg, 11);  // mode text
}

TEST(SettingsSummary, ValuesOnlyADamagedFileHoldsShowNoText) {
  ConfigFixture f;
  f.s.settings.vary_tone = 7;
  f.s.settings.vary_speed = -1;
  f.s.settings.listen_mode = 3;
  f.s.settings.dot_ticks = 0;
  f.s.settings.tone_hz = 1600;
  f.s.screen().set_mode(ScreenMode::text_80x25);
  show_settings_summary(f.s);
  // Index 26 is column 27. The 26 characters are the label (19), the picture (5) and "Hz" (2);
  // four digits fill the picture, so no blank follows the ">".
  EXPECT_EQ(f.p.row(11).substr(26, 26), "FRECUENCIA de Tono>1600 Hz");
  EXPECT_EQ(f.p.row(12), at(54, "VELOCIDAD para TEXTO>",
                            at(27, "PAUSA entre PALABRAS> 5", "PAUSA entre Car.> 3")));
  // With vary_tone at 7 nothing is printed at column 54, yet the next row still starts where it
  // should, which depends on the explicit newline after that field.
  EXPECT_EQ(f.p.row(13), at(27, "Vel MAXIMA pile-up>25", "Vel MINIMA pile-up>10"));
  EXPECT_EQ(f.p.row(14), at(54, "Tono BAJO pile-up> 500 Hz", at(27, "ESCUCHAR")));
  EXPECT_EQ(f.p.row(15), "Tono ALTO pile-up> 900 Hz");
}

struct PromptCase {
  std::string keys;  // what is typed before the prompt waits
  std::string row20;
  int colour;  // of the prompt's first cell
};

class ConfigurePrompt : public ::testing::TestWithParam<PromptCase> {};

// Each prompt on row 20 with its text and colour, the summary above it.
TEST_P(ConfigurePrompt, TextAndColour) {
  ConfigFixture f;
  f.run_until_waiting(GetParam().keys);
  EXPECT_EQ(f.p.row(20), GetParam().row20);
  // Finds the first cell that is not blank; the + 1 turns a string index into a screen column, so
  // the gate text at index 24 is looked up at column 25.
  const Cell& first =
      f.p.screen().at(20, static_cast<int>(GetParam().row20.find_first_not_of(' ')) + 1);
  // Folds the blink flag back into one number as run_pass gives it: bright white 15 plus 16 makes
  // 31.
  EXPECT_EQ(first.fg + (first.blink ? 16 : 0), GetParam().colour);
  EXPECT_EQ(f.p.row(3), at(25, "CONFIGURACION GENERAL DE PARAMETROS"));
  EXPECT_EQ(f.p.screen().mode(), ScreenMode::text_80x25);
}

// Gets past the gate, then answers the series and mode prompts with Enter. The constants below
// extend it in prompt order: kToTone adds the page pause and the two S/N prompts, kToChar the
// three frequencies, kToSpeed the two pauses.
const std::string kToPage = "x" + kCr + kCr;
const std::string kToTone = kToPage + kCr + kCr + kCr;
const std::string kToChar = kToTone + kCr + kCr + kCr;
const std::string kToSpeed = kToChar + kCr + kCr;

// The cases stop at successive prompts of one pass, each adding the key that answers the prompt
// before it. A prompt added to run_pass shifts the key sequences of those after it.
INSTANTIATE_TEST_SUITE_P(
    EveryPrompt, ConfigurePrompt,
    ::testing::Values(
        PromptCase{"", at(25, "DIGITAR <ESCAPE> SI DESEA ABANDONAR"), 31},
        PromptCase{
            "x", "GRUPO DE SERIES 1> Solo letras   2> Solo los Nº   3> Solo los Signos!"_cp437, 2},
        PromptCase{"x" + kCr, "ESCUCHAR: <P>ILE-UP -  <Q>SO's - <T>ODO?", 2},
        PromptCase{kToPage, "PAUSA entre cada PAGINA (0 = INFINITA o Máx. 99 seg.)>"_cp437, 31},
        PromptCase{kToPage + kCr, "TONO DIFERENTE para cadas estación S/N"_cp437, 2},
        PromptCase{kToPage + kCr + kCr, "VELOCIDAD DIFERENTE para cada estación S/N"_cp437, 2},
        PromptCase{kToTone, "FRECUENCIA del tono (300 - 1600 Hz) Normal=800>", 31},
        PromptCase{kToTone + kCr, "Frecuencia MINIMA para PILE-UP (300 - 1500 Hz)>", 2},
        PromptCase{kToTone + kCr + kCr, "Frecuencia MAXIMA para PILE-UP (400 - 1600 Hz)>", 2},
        PromptCase{kToChar, "PAUSA entre CARACTERES (Máx. 99) Normal=3>>"_cp437, 31},
        PromptCase{kToChar + kCr, "PAUSA entre PALABRAS (Máx. 99) Normal=5)>"_cp437, 2},
        PromptCase{kToSpeed, "VELOCIDAD para ESCUCHAR TEXTO (4 - 99>", 31},
        PromptCase{kToSpeed + kCr, "Velocidad MINIMA para PILE-UP (4 - 98)>", 2},
        PromptCase{kToSpeed + kCr + kCr, "Velocidad MAXIMA para PILE-UP (5 - 99)>", 2},
        // The answer is typed right after the prompt text.
        PromptCase{kToTone + "9", "FRECUENCIA del tono (300 - 1600 Hz) Normal=800>9", 31}));

TEST(Configure, EscapeAtTheGateChangesNothing) {
  ConfigFixture f;
  f.run({});
  EXPECT_EQ(f.s.settings, start_settings());
  // One gate was reached, so its beep of 800 Hz is the sole tone recorded.
  EXPECT_EQ(testing::describe(f.p.tone.tones), "T800x1");
}

// Enter everywhere keeps every field; only the dot is recomputed from its
// own speed, which makes the dash exactly three dots.
TEST(Configure, EnterEverywhereKeepsEveryField) {
  ConfigFixture f;
  f.s.settings.dash_ticks = 5;  // not 3 dots: only a file gives that
  f.run({Pass{}});
  PracticeSettings want = start_settings();
  // The dot went to a speed and back in float arithmetic, which may change its last bits, so the
  // printed digits are compared. The computed dot and dash are then copied into want, which lets
  // the final comparison cover the other fields exactly.
  EXPECT_EQ(number_digits(f.s.settings.dot_ticks), number_digits(want.dot_ticks));
  EXPECT_EQ(f.s.settings.dash_ticks, f.s.settings.dot_ticks * 3);
  want.dot_ticks = f.s.settings.dot_ticks;
  want.dash_ticks = f.s.settings.dash_ticks;
  EXPECT_EQ(f.s.settings, want);
}

TEST(Configure, AFullPassSetsEveryField) {
  ConfigFixture f;
  Pass p;
  p.series = "3";
  // Lower case here and upper case in speeds show that single_key accepts both.
  p.mode = "q";
  p.page = "0";
  p.tones = "n";
  p.speeds = "S";
  p.tone = "1000";
  p.low = "400";
  p.high = "1200";
  p.chr = "4";
  p.word = "7";
  p.speed = "20";
  p.min = "12";
  p.max = "30";
  f.run({p});
  const PracticeSettings& s = f.s.settings;
  EXPECT_EQ(s.series_group, "3");
  EXPECT_EQ(s.listen_mode, 1);
  EXPECT_EQ(s.page_pause, 0);
  EXPECT_EQ(s.vary_tone, 0);
  EXPECT_EQ(s.vary_speed, 1);
  EXPECT_EQ(s.tone_hz, 1000);
  EXPECT_EQ(s.pileup_low_hz, 400);
  EXPECT_EQ(s.pileup_high_hz, 1200);
  EXPECT_EQ(s.char_pause, 4);
  EXPECT_EQ(s.word_pause, 7);
  // A speed of 20 gives 20.95 / 20 = 1.0475 ticks for the dot, and the dash is three times that.
  EXPECT_EQ(s.dot_ticks, 1.0475f);
  EXPECT_EQ(s.dash_ticks, 1.0475f * 3);
  EXPECT_EQ(s.pileup_min_speed, 12);
  EXPECT_EQ(s.pileup_max_speed, 30);
  EXPECT_EQ(s.silent_hz, 20000);  // not editable
}

struct Ranges {
  Pass pass;
  float low_hz, high_hz, min_speed, max_speed;
};

class ConfigureRanges : public ::testing::TestWithParam<Ranges> {};

// The pile-up ranges: refused answers, the swap and the minimum spans.
TEST_P(ConfigureRanges, PileUpTonesAndSpeeds) {
  ConfigFixture f;
  // Equal speeds at the start mean that even a pass of Enters meets the minimum span and ends at
  // 20..21. That is why the tone rows of the table expect 20 and 21.
  f.s.settings.pileup_min_speed = 20;
  f.s.settings.pileup_max_speed = 20;
  f.run({GetParam().pass});
  EXPECT_EQ(f.s.settings.pileup_low_hz, GetParam().low_hz);
  EXPECT_EQ(f.s.settings.pileup_high_hz, GetParam().high_hz);
  EXPECT_EQ(f.s.settings.pileup_min_speed, GetParam().min_speed);
  EXPECT_EQ(f.s.settings.pileup_max_speed, GetParam().max_speed);
}

// Leaves the speed prompts to Enter, as speeds() below leaves the tone prompts, so a table row
// exercises one range while the other shows its values for an untouched pass.
Pass tones(std::string low, std::string high) {
  Pass p;
  p.low = std::move(low);
  p.high = std::move(high);
  return p;
}
Pass speeds(std::string min, std::string max) {
  Pass p;
  p.min = std::move(min);
  p.max = std::move(max);
  return p;
}

// Refusals are judged one by one: 1501 is above the limit for the minimum, so 500 stays, while
// 1600 is accepted as the maximum. For 1500 and 1550 both answers pass, and the span of 50 is
// widened to 1600. For 3 and 100 both are refused, and the old 20 and 20 become 20..21.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigureRanges,
    ::testing::Values(Ranges{tones("1200", ""), 900, 1200, 20, 21},  // high kept, then swapped
                      Ranges{tones("300", "350"), 300, 400, 20, 21},
                      Ranges{tones("299", "1601"), 500, 900, 20, 21},
                      Ranges{tones("1501", "1600"), 500, 1600, 20, 21},
                      Ranges{tones("1500", "1550"), 1500, 1600, 20, 21},
                      Ranges{speeds("", ""), 500, 900, 20, 21},    // 20/20 raised to 21
                      Ranges{speeds("30", ""), 500, 900, 20, 30},  // max kept, then swapped
                      Ranges{speeds("3", "100"), 500, 900, 20, 21},
                      Ranges{speeds("98", "99"), 500, 900, 98, 99},
                      Ranges{speeds("10", "10"), 500, 900, 10, 20}));

struct TextAnswer {
  std::string typed;
  float page_pause;
};

class PagePauseAnswer : public ::testing::TestWithParam<TextAnswer> {};

// "0" is a valid answer at the text prompts, so only an empty one keeps the value.
TEST_P(PagePauseAnswer, EmptyKeepsOutOfRangeRestores) {
  ConfigFixture f;
  Pass p;
  p.page = GetParam().typed;
  // The same answer goes to the page and character pauses, which share the range 0..99.
  p.chr = GetParam().typed;
  f.run({p});
  EXPECT_EQ(f.s.settings.page_pause, GetParam().page_pause);
  // A page pause of 5 is read as a sign that the answer was refused, and the character pause must
  // then be its own old value, 3. The table can therefore not hold a typed "5".
  EXPECT_EQ(f.s.settings.char_pause, GetParam().page_pause == 5 ? 3 : GetParam().page_pause);
}

INSTANTIATE_TEST_SUITE_P(Table, PagePauseAnswer,
                         ::testing::Values(TextAnswer{"0", 0}, TextAnswer{"abc", 0},
                                           TextAnswer{"120", 5}, TextAnswer{"", 5},
                                           TextAnswer{"  ", 5}, TextAnswer{"-1", 5},
                                           TextAnswer{"99", 99}, TextAnswer{"2.5", 2.5f},
                                           TextAnswer{"12abc", 12}));

TEST(Configure, ListeningSpeedOutOfRangeKeepsTheSpeed) {
  for (const char* typed : {"3", "100", ""}) {
    ConfigFixture f;
    Pass p;
    p.speed = typed;
    f.run({p});
    // The starting speed of 15 gives 20.95 / 15 = 1.396667. The empty answer reads as 0 and is
    // refused like 3, being below 4.
    EXPECT_EQ(number_digits(f.s.settings.dot_ticks), "1.396667") << typed;
  }
}

TEST(Configure, ToneOutOfRangeRestoresTheSnapshot) {
  for (const char* typed : {"299", "1601", "", "-800"}) {
    ConfigFixture f;
    Pass p;
    p.tone = typed;
    f.run({p});
    EXPECT_EQ(f.s.settings.tone_hz, 700) << typed;
  }
}

// A word at a numeric prompt is refused and the prompt asked again on the
// same row; the screen does not scroll however often it happens.
TEST(Configure, RedoFromStartAsksAgain) {
  ConfigFixture f;
  std::string keys = kToTone;
  // Thirty refusals are more than the 25 rows of the screen, so if a retry moved down a row the
  // title would have left row 3.
  for (int i = 0; i < 30; ++i) keys += "abc" + kCr;
  f.run_until_waiting(keys);
  EXPECT_EQ(f.p.row(20), "FRECUENCIA del tono (300 - 1600 Hz) Normal=800>");
  EXPECT_EQ(f.p.row(21), "Redo from start");
  EXPECT_EQ(f.p.row(3), at(25, "CONFIGURACION GENERAL DE PARAMETROS"));

  ConfigFixture g;
  Pass p;
  // "1.2.3" starts with a number but is refused as a whole, unlike at the text prompts, where a
  // leading number is enough.
  p.tone = "abc" + kCr + "1.2.3" + kCr + "1100";
  g.run({p});
  EXPECT_EQ(g.s.settings.tone_hz, 1100);
}

// Each pass falls back to the values it began with, not to those of the
// first pass; Escape at any single-key prompt leaves at once, keeping what
// was accepted before it.
TEST(Configure, SnapshotOfEachPassAndEscapeAtTheKeyPrompts) {
  ConfigFixture f;
  Pass first;
  first.tone = "1000";
  first.series = "2";
  Pass second;
  second.tone = "5000";
  second.series = "4";
  // The trailing "x" opens a third pass and Escape leaves it at the series prompt.
  f.p.keyboard.type(first.keys() + second.keys() + "x" + kEsc);
  configure(f.s);
  // The second pass refuses 5000 and falls back to the 1000 it began with; 700 here would mean the
  // snapshot was taken just once.
  EXPECT_EQ(f.s.settings.tone_hz, 1000);
  EXPECT_EQ(f.s.settings.series_group, "4");  // the third pass left at its first key prompt

  struct EscapeCase {
    std::string keys;
    std::string group;
    float mode, vary_tone;
  };
  // The cases leave at the series, mode, tone and speed key prompts in turn. In the last two the
  // Enter after "p" answers the page pause, and the "n" already stored as 0 survives the Escape
  // that follows.
  for (const EscapeCase& c : {EscapeCase{"x" + kEsc, "1", 2, 1}, EscapeCase{"x3" + kEsc, "3", 2, 1},
                              EscapeCase{"x3p" + kCr + kEsc, "3", 4, 1},
                              EscapeCase{"x3p" + kCr + "n" + kEsc, "3", 4, 0}}) {
    ConfigFixture g;
    g.p.keyboard.type(c.keys);
    configure(g.s);
    EXPECT_EQ(g.s.settings.series_group, c.group) << c.keys;
    EXPECT_EQ(g.s.settings.listen_mode, c.mode) << c.keys;
    EXPECT_EQ(g.s.settings.vary_tone, c.vary_tone) << c.keys;
    EXPECT_TRUE(g.p.keyboard.empty());
  }
}

TEST(Configure, OtherKeysAtKeyPromptsAreIgnored) {
  ConfigFixture f;
  Pass p;
  // 9 lies outside the choices 1 to 5, and neither the letter nor the arrow key counts as an
  // answer, so the prompt waits on until 5.
  p.series = "9a" + extended_key(scan::kUp) + "5";
  p.mode = "xq";
  p.tones = "1n";
  f.run({p});
  EXPECT_EQ(f.s.settings.series_group, "5");
  EXPECT_EQ(f.s.settings.listen_mode, 1);
  EXPECT_EQ(f.s.settings.vary_tone, 0);
}

// A file with no usable dot: the speed prompt leaves it alone rather than
// dividing by zero.
TEST(Configure, ZeroDotFromTheFileStaysFinite) {
  ConfigFixture f;
  f.s.settings.dot_ticks = 0;
  f.s.settings.dash_ticks = 0;
  f.run({Pass{}});
  // Enter falls back to the speed taken from the snapshot, which is unusable for a dot of zero, so
  // dot_for_speed is not called.
  EXPECT_EQ(f.s.settings.dot_ticks, 0);
  ConfigFixture g;
  g.s.settings.dot_ticks = 0;
  Pass p;
  p.speed = "12";
  g.run({p});
  // A typed speed does not need the old dot, so 12 repairs the setting: 20.95 / 12 ticks.
  EXPECT_EQ(g.s.settings.dot_ticks, 20.95f / 12);
}

}  // namespace
}  // namespace kv
