/*
 * Drives the menu with scripted keys against a fake platform and checks the screen, the calls
 * made, the saved file, the bells and the children started. MenuFixture wires a session to the
 * fakes and puts recorders in place of the drills, so a test queues its keys, runs main_menu until
 * S or R ends it and inspects what is left. The screen can be read afterwards because the menu
 * returns without clearing it. The failure tests also let the keys run out, which stops the menu
 * with a message still up.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings_file.h"
#include "morse/morse_table.h"
#include "platform/cp437.h"
#include "testing/fake_files.h"
#include "testing/fake_platform.h"
#include "testing/test_settings.h"

namespace kv {
namespace {

using testing::FakeFolder;
using testing::FakePlatform;
using testing::KeyboardExhausted;
using testing::seconds;

const std::string kBar(80, U'█'_cp437);

// Must give equal values on each call: OtherKeysDoNothing compares the session's settings with a
// new copy.
PracticeSettings some_settings() {
  PracticeSettings s = testing::test_settings();
  s.tone_hz = 700;
  dot_for_speed(s, 15);
  s.listen_mode = 2;
  s.pileup_low_hz = 500;
  s.pileup_high_hz = 900;
  s.memories[0] = "CQ CQ DE Q0XYZ r K";
  return s;
}

// The order of the members matters: p is built before dir and s, which take parts of it. The
// recorders hold this, so a fixture must stay where it was built.
struct MenuFixture {
  MenuFixture() : s(p.console, practice_table()) {
    s.folder = dir.path();
    s.settings = some_settings();
    auto record = [this](const char* name) {
      return [this, name](Session&) { calls.push_back(name); };
    };
    drills = {record("A"), record("D"), record("P"), record("Q")};
  }
  MenuExit run(const std::string& keys) {
    p.keyboard.type(keys);
    return main_menu(s, drills);
  }
  FakePlatform p;
  FakeFolder dir{p.files};
  Session s;
  PracticeDrills drills;
  std::vector<std::string> calls;
};

TEST(MainMenu, ScreenCellForCell) {
  MenuFixture f;
  ASSERT_EQ(f.run("S"), MenuExit::end);
  const Screen& sc = f.p.screen();
  EXPECT_EQ(sc.mode(), ScreenMode::graphics_80x30);
  EXPECT_TRUE(f.p.console.caps_lock());
  EXPECT_EQ(sc.row_text(1), kBar);
  EXPECT_EQ(sc.row_text(2),
            "██   «22/12/2026  MODULO PARA PRACTICA Y EMISION DE CODIGO MORSE"_cp437
            "  »  12:00:00 ██"_cp437);
  EXPECT_EQ(sc.row_text(3), kBar);
  const char* options[10] = {
      "<A> PRACTICAR CON SERIES ALEATORIAS",         "<C> CONFIGURAR TODOS LOS PARAMETROS",
      ("<D> PRACTICA DE SEÑALES DISTINTIVAS"_cp437), "<E> EMISION DE CW A TRX DESDE TECLA",
      "<G> GRABAR LOS  PARAMETROS EN DISCO",         "<H> HELP - (COMENTARIOS SOBRE KV37)",
      "<P> ESCUCHA PAISES CIUDADES NOMBRES",         "<Q> PRACTICAR OYENDO QSOs Y PILE UP",
      "<R> RECUPERAR  PARAMETROS DEL DISCO",         "<S> SALIR DEL SUBPROGRAMA Y TERMINA"};
  // inside covers columns 3 to 78, so the options' column 24 is offset 21. Row 6 takes option 0
  // and row 24 option 9; the other rows, apart from 26, must be blank between the borders.
  for (int r = 4; r <= 27; ++r) {
    std::string inside(76, ' ');
    if (r >= 6 && r <= 24 && r % 2 == 0) inside.replace(21, 35, options[(r - 6) / 2]);
    // Copied from the screen, so on this row the loop proves only the borders.
    if (r == 26) inside = sc.text_at(26, 3, 76);  // dedication: checked below
    EXPECT_EQ(sc.row_text(r), "██"_cp437 + inside + "██"_cp437) << "row " << r;
  }
  for (int r = 6; r <= 24; r += 2) EXPECT_EQ(sc.at(r, 24).fg, 10) << r;
  // Dedication: our own text on row 26 from column 6, in colour 12.
  EXPECT_EQ(sc.text_at(26, 3, 3), "   ");
  EXPECT_NE(sc.at(26, 6).ch, ' ');
  EXPECT_EQ(sc.at(26, 6).fg, 12);
  EXPECT_EQ(sc.row_text(28), kBar);
  // Credit: 73 characters in yellow between "██ " and "  ██".
  EXPECT_EQ(sc.text_at(29, 1, 3), "██ "_cp437);
  EXPECT_EQ(sc.text_at(29, 77, 4), "  ██"_cp437);
  // Filled cells at columns 4 and 76, with the blank margins outside them, pin the text to 73
  // cells.
  EXPECT_NE(sc.at(29, 4).ch, ' ');
  EXPECT_NE(sc.at(29, 76).ch, ' ');
  for (int c = 4; c <= 76; ++c) EXPECT_EQ(sc.at(29, c).fg, 14) << c;
  EXPECT_EQ(sc.row_text(30), kBar);
  // Colours of row 2.
  EXPECT_EQ(sc.at(2, 1).fg, 9);
  EXPECT_EQ(sc.at(2, 6).fg, 15);
  EXPECT_EQ(sc.at(2, 7).fg, 15);
  EXPECT_EQ(sc.at(2, 19).fg, 12);
  EXPECT_EQ(sc.at(2, 67).fg, 15);
  EXPECT_EQ(sc.at(2, 70).fg, 15);
  EXPECT_EQ(sc.at(2, 80).fg, 9);
}

// The time runs while the menu waits; the date stays the one of the drawing,
// even across midnight.
TEST(MainMenu, ClockRunsWhileWaitingDateFromTheDrawing) {
  MenuFixture f;
  // This is 23:59:58, so S arrives at 00:00:03 on the next day.
  f.p.wall.start = {2026, 12, 31, 86400.0 - 2};
  f.p.keyboard.press_at(seconds(5), "S");
  ASSERT_EQ(f.run(""), MenuExit::end);
  EXPECT_EQ(f.p.screen().text_at(2, 7, 10), "31/12/2026");
  EXPECT_EQ(f.p.screen().text_at(2, 70, 8), "00:00:03");
  EXPECT_EQ(f.p.clock.now(), seconds(5));
}

// Waiting costs nothing: the menu sleeps until a key or the next second of
// its clock.
TEST(MainMenu, WaitsAsleepUntilTheClocksNextSecond) {
  MenuFixture f;
  // Starting a quarter past the second puts its turns at 0.75, 1.75 and on to 8.75 s: nine before
  // S arrives at 12:00:09.75, which leaves room under the limit of 15.
  f.p.wall.start = {2026, 12, 22, 12 * 3600.0 + 0.25};
  f.p.keyboard.press_at(seconds(9.5), "S");
  ASSERT_EQ(f.run(""), MenuExit::end);
  // About one look a second over 9.5 s, where 50 ms polling made 190.
  EXPECT_LE(f.p.display.presents, 15);
  EXPECT_EQ(f.p.screen().text_at(2, 70, 8), "12:00:09");
}

// The keys are typed first and an s is added to leave; calls lists the recorders expected, in
// order.
struct ChoiceCase {
  std::string keys;
  std::vector<std::string> calls;
};

class MenuChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Either case chooses; the drill returns to a freshly drawn menu.
TEST_P(MenuChoice, DrillLettersInEitherCase) {
  MenuFixture f;
  ASSERT_EQ(f.run(GetParam().keys + "s"), MenuExit::end);
  EXPECT_EQ(f.calls, GetParam().calls);
  EXPECT_EQ(f.p.screen().text_at(6, 24, 3), "<A>");
}

// In the last case c opens the configuration, Escape leaves it and a reaches the menu again. The
// literal is split because \x1ba would be read as one hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(Table, MenuChoice,
                         ::testing::Values(ChoiceCase{"a", {"A"}}, ChoiceCase{"A", {"A"}},
                                           ChoiceCase{"d", {"D"}}, ChoiceCase{"p", {"P"}},
                                           ChoiceCase{"q", {"Q"}},
                                           ChoiceCase{"aDpQ", {"A", "D", "P", "Q"}},
                                           ChoiceCase{"c\x1b"
                                                      "a",
                                                      {"A"}}));

TEST(MainMenu, EmptyDrillSlotsReturnToTheMenu) {
  MenuFixture f;
  // Four empty functions: reaching S shows that none was called, since that would throw.
  f.drills = {};
  EXPECT_EQ(f.run("ADPQS"), MenuExit::end);
}

TEST(MainMenu, OtherKeysDoNothing) {
  MenuFixture f;
  f.p.keyboard.type("x1 \r\x1b");
  f.p.keyboard.press(extended_key(scan::kF1));
  // One byte in CP437, so it passes the length check and is turned away by the default case.
  f.p.keyboard.press("ñ"_cp437);
  f.p.keyboard.press_at(seconds(1), "S");
  ASSERT_EQ(f.run(""), MenuExit::end);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.p.display.bells, 0);
  EXPECT_TRUE(f.p.tone.tones.empty());
  EXPECT_TRUE(f.p.launcher.calls.empty());
  EXPECT_TRUE(f.dir.empty());
  EXPECT_EQ(f.s.settings, some_settings());
}

TEST(MainMenu, SaveWritesTheFileAndRingsOnce) {
  MenuFixture f;
  // Differs from the fixture's 700, so the file must come from the live settings.
  f.s.settings.tone_hz = 1234;
  ASSERT_EQ(f.run("gS"), MenuExit::end);
  EXPECT_EQ(f.dir.read(settings_file_name()), settings_file_text(f.s.settings));
  EXPECT_EQ(f.p.display.bells, 1);
}

TEST(MainMenu, RestartRingsOnceAndLeavesTheMenu) {
  MenuFixture f;
  EXPECT_EQ(f.run("r"), MenuExit::restart);
  EXPECT_EQ(f.p.display.bells, 1);
  EXPECT_TRUE(f.dir.empty());  // R does not save
}

TEST(MainMenu, SiblingProgramsRunWithoutArguments) {
  MenuFixture f;
  // Recorded while each child runs, because the menu sets its own mode again before the test can
  // look.
  std::vector<ScreenMode> modes;
  f.p.launcher.on_run = [&](const testing::FakeLauncher::Call&) {
    modes.push_back(f.p.screen().mode());
  };
  ASSERT_EQ(f.run("eHS"), MenuExit::end);
  ASSERT_EQ(f.p.launcher.calls.size(), 2u);
  EXPECT_EQ(f.p.launcher.calls[0].program, "kv39");
  EXPECT_TRUE(f.p.launcher.calls[0].args.empty());
  EXPECT_EQ(f.p.launcher.calls[1].program, "kv37hlp");
  EXPECT_TRUE(f.p.launcher.calls[1].args.empty());
  EXPECT_EQ(modes, (std::vector<ScreenMode>{ScreenMode::graphics_80x30, ScreenMode::text_80x25}));
  // Audio and terminal are handed over for each child and taken back.
  EXPECT_EQ(f.p.tone.releases, 2);
  EXPECT_EQ(f.p.tone.reacquires, 2);
  EXPECT_EQ(f.p.display.suspends, 2);
  EXPECT_EQ(f.p.display.resumes, 2);
  EXPECT_EQ(f.p.screen().mode(), ScreenMode::graphics_80x30);
  EXPECT_EQ(f.p.screen().text_at(24, 24, 3), "<S>");
}

// Screen rows come back padded to 80 columns; dropping the padding lets a whole row be compared
// with a short text.
std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A filled fail_message is a child that cannot start; with an empty one the child runs and ends
// with status. The shown text is expected on row 12 from column 1.
struct ChildFailure {
  std::string key;
  std::string fail_message;
  int status;
  std::string shown;
};

class SiblingFails : public ::testing::TestWithParam<ChildFailure> {};

// A child that cannot start, or ends with an error, is reported until a key
// is pressed; then the menu is back.
// The child's own reason comes with the message, and the message rows hold
// nothing of the menu beneath them.
TEST(SiblingFails, TheChildsReasonIsShownOnClearedRows) {
  MenuFixture f;
  f.p.launcher.status = 1;
  f.p.launcher.reason = "Disco lleno: No space left on device";
  // Lets the fake keyboard give up while the message waits, so the exception leaves the screen as
  // it stood.
  f.p.keyboard.idle_limit = seconds(10);
  f.p.keyboard.type("E");
  EXPECT_THROW(main_menu(f.s, f.drills), KeyboardExhausted);
  // The menu has <E> on row 12 and <G> on row 14, so matching whole rows proves that its text and
  // borders were blanked.
  EXPECT_EQ(trimmed(f.p.screen().row_text(12)), "KV39 TERMINO CON ERROR (ESTADO 1)");
  EXPECT_EQ(trimmed(f.p.screen().row_text(13)), "Disco lleno: No space left on device");
  EXPECT_EQ(trimmed(f.p.screen().row_text(14)), "DIGITE UNA TECLA PARA VOLVER AL MENU");
}

TEST_P(SiblingFails, MessageUntilAKeyThenTheMenu) {
  const ChildFailure c = GetParam();
  {
    MenuFixture f;
    f.p.launcher.fail_message = c.fail_message;
    f.p.launcher.status = c.status;
    f.p.keyboard.idle_limit = seconds(10);
    f.p.keyboard.type(c.key);
    EXPECT_THROW(main_menu(f.s, f.drills), KeyboardExhausted);  // waits for the key
    EXPECT_EQ(f.p.screen().text_at(12, 1, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(trimmed(f.p.screen().row_text(14)), "DIGITE UNA TECLA PARA VOLVER AL MENU");
  }
  // A second run from the start, because the first ended inside the wait; here x answers the
  // message and S leaves the redrawn menu.
  MenuFixture f;
  f.p.launcher.fail_message = c.fail_message;
  f.p.launcher.status = c.status;
  f.p.keyboard.type(c.key + "x");
  f.p.keyboard.press_at(seconds(1), "S");
  EXPECT_EQ(main_menu(f.s, f.drills), MenuExit::end);
  EXPECT_EQ(f.p.screen().mode(), ScreenMode::graphics_80x30);
  EXPECT_EQ(f.p.screen().text_at(6, 24, 3), "<A>");
  // The message stood on this row, so <E> shows that the menu replaced it.
  EXPECT_EQ(f.p.screen().text_at(12, 24, 3), "<E>");
}

// H reports on the text screen and E on the graphics one; the third case has an exit status in
// place of a start error.
INSTANTIATE_TEST_SUITE_P(
    Table, SiblingFails,
    ::testing::Values(ChildFailure{"E", "No such file or directory", 0,
                                   "NO SE PUDO INICIAR KV39: No such file or directory"},
                      ChildFailure{"H", "Permission denied", 0,
                                   "NO SE PUDO INICIAR KV37HLP: Permission denied"},
                      ChildFailure{"H", "", 1, "KV37HLP TERMINO CON ERROR (ESTADO 1)"}));

}  // namespace
}  // namespace kv
