/*
 * These tests run the whole program on a fake platform from a script of keys, some arriving at
 * once and some at a set time, and then inspect the screen, the tones, the bell count and the
 * settings file. The fixture writes the settings file when it is built, so a test can replace it
 * before calling run(). A script has to end in a key that leaves the menu, because the program
 * returns on nothing else.
 */
#include "transmit/transmit_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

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
using testing::seconds;

PracticeSettings file_settings() {
  PracticeSettings s = testing::test_settings();
  s.reserved_text[0] = "KV37";
  // The lower-case letters are the codes of F9 to F12: r sends AR and t sends SK.
  s.memories = {"CQ r", "", "", "", "", "", "", "73 t"};
  return s;
}

// kv39 on the fake platform with the settings file in a scratch folder.
struct Kv39Run {
  Kv39Run() {
    save_settings(dir.files, file_settings(), dir.path());
    // A test whose keys run out would otherwise poll the menu for ever.
    p.tone.on_sound = [](const testing::RecordedTone& t) {
      if (t.start > seconds(4 * 3600)) throw std::runtime_error("still sounding after 4 hours");
    };
  }
  // Keys arrive now, one a byte except "\0" + scan code.
  void keys(const std::string& k) {
    for (size_t i = 0; i < k.size(); ++i) {
      if (k[i] == '\0') {
        // substr takes the zero byte and its scan code together. The i++ here and the ++i of the
        // loop then step over both.
        p.keyboard.press(k.substr(i++, 2));
      } else {
        p.keyboard.press(std::string(1, k[i]));
      }
    }
  }
  int run() { return run_transmit_program(p.console, dir.path()); }
  PracticeSettings saved() const { return load_settings(dir.files, dir.path()); }
  // A pitch already in the text is not added again, so a run at 500 Hz throughout gives "500 " and
  // a silent one gives "".
  std::string audible_hz() const {
    std::string out;
    for (const auto& t : p.tone.tones)
      if (!t.request.silent && out.find(std::to_string(t.request.hz)) == std::string::npos)
        out += std::to_string(t.request.hz) + " ";
    return out;
  }
  static std::string fkey(int n) { return extended_key(function_key_scan(n)); }
  static std::string esc() { return std::string(1, kEscape); }
  static std::string enter() { return std::string(1, kEnter); }

  FakePlatform p;
  // Built on p.files, so it must stay declared after p.
  FakeFolder dir{p.files};
};

// The helpers live in Kv39Run, apart from the test class, so that one test can start a second
// independent run.
struct Program : ::testing::Test, Kv39Run {};

TEST_F(Program, MenuScreen) {
  keys("S");
  EXPECT_EQ(run(), 0);
  Screen& sc = p.screen();
  EXPECT_EQ(sc.mode(), ScreenMode::graphics_80x30);
  EXPECT_EQ(p.row(1), std::string(80, U'■'_cp437));
  EXPECT_EQ(sc.text_at(2, 22, 40), "MODULO DE TRANSMISION DE CW CON PC Y TRX");
  EXPECT_EQ(sc.text_at(2, 67, 1), "»"_cp437);
  // Colour numbers as the screen stores them: 11 is light cyan, 2 green and 6 brown.
  EXPECT_EQ(sc.at(2, 22).fg, 11);
  EXPECT_EQ(sc.at(2, 67).fg, 2);
  const char* const options[] = {
      "<E> EMITIR DESDE EL TECLADO AL TRX.", "<G> GRABAR LAS MEMORIAS EN EL DISCO",
      "<M> MEMORIAS PROGRAMABLES (GESTION)", "<R> RECUPERAR LAS MEMORIAS DE DISCO",
      "<S> SALIR AL MENU PRINCIPAL DE KV37", "<T> TRANSMITIR UN TEXTO EN CW A TRX"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sc.text_at(7 + 2 * i, 24, 35), options[i]);
    EXPECT_EQ(sc.at(7 + 2 * i, 24).fg, 2);
  }
  EXPECT_EQ(sc.text_at(20, 24, 35), "VELOCIDAD ACTUAL de TRABAJO> 20 WPM");
  EXPECT_EQ(sc.at(20, 24).fg, 6);
  // The label takes 29 columns from column 24, so the speed starts at column 53, where later tests
  // read it.
  EXPECT_EQ(sc.at(20, 53).fg, 11);
  EXPECT_EQ(p.row(23),
            "■■    PARA CAMBIAR VELOCIDAD EN EMISION DE TEXTOS DIGITE: <E> Y ALLI + o -"_cp437
            "    ■■"_cp437);
  EXPECT_EQ(sc.text_at(24, 7, 68),
            "SI DESEA PRUEBE DIGITANDO ALGUNA TECLA, SALGA Y VUELVA A FUNCION <T>");
  EXPECT_EQ(sc.text_at(29, 1, 3), "■■ "_cp437);
  EXPECT_EQ(sc.text_at(29, 77, 4), "  ■■"_cp437);
  EXPECT_EQ(sc.at(29, 4).fg, 11);
  EXPECT_EQ(p.row(30), std::string(80, U'■'_cp437));
  EXPECT_TRUE(p.console.caps_lock());
}

TEST_F(Program, ClockRunsWhileTheMenuWaits) {
  // Half a second past the drawing at 12:00:07 and before the next one, so the time left on the
  // screen is certain.
  p.keyboard.press_at(seconds(7.5), "S");
  EXPECT_EQ(run(), 0);
  // The fake wall clock starts at 12:00:00 on 22/12/2026.
  EXPECT_EQ(p.row(2).substr(0, 16), "■■ 22/12/2026  «"_cp437);
  EXPECT_EQ(p.screen().text_at(2, 70, 11), "12:00:07 ■■"_cp437);
  EXPECT_EQ(p.screen().at(2, 70).fg, 2);
  EXPECT_EQ(p.screen().at(2, 79).fg, 6);
  // The menu waits for keys in silence: nothing is sounded at all.
  EXPECT_EQ(audible_hz(), "");
  EXPECT_TRUE(p.tone.tones.empty());
}

// The tone of the file is kept for kv37, every tone here is 500 Hz.
TEST_F(Program, SendsAt500HzAndSavesTheToneItRead) {
  keys("E" + fkey(1));  // memory 1 is "CQ r"
  p.keyboard.press_at(seconds(10), "K");
  p.keyboard.press_at(seconds(11), esc());
  p.keyboard.press_at(seconds(30), "G");
  p.keyboard.press_at(seconds(31), "S");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(audible_hz(), "500 ");
  // The bell shows that G did run; a file never rewritten would hold 800 as well.
  EXPECT_EQ(p.display.bells, 1);
  EXPECT_EQ(saved().tone_hz, 800);
}

// The file's dot is 20 WPM but its pile-up minimum, the working speed, is 10.
TEST_F(Program, WorkingSpeedStartsFromThePileUpMinimumAndGSavesTheDot) {
  keys("E+" + esc());
  p.keyboard.press_at(seconds(5), "G");
  p.keyboard.press_at(seconds(6), "S");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.screen().text_at(20, 53, 6), "11 WPM");
  const PracticeSettings file = saved();
  // The working speed is 11 by now, yet the 10 read at start-up is written.
  EXPECT_EQ(file.pileup_min_speed, 10);
  // One + takes 10 to 11 WPM, a dot of about 1.90 ticks. Starting from the file's dot would have
  // given 21.
  EXPECT_FLOAT_EQ(file.dot_ticks, 20.95f / 11);
  EXPECT_FLOAT_EQ(file.dash_ticks, 3 * 20.95f / 11);
  EXPECT_EQ(file.pileup_max_speed, 25);
  EXPECT_EQ(file.reserved_text[0], "KV37");
}

TEST_F(Program, GSavesEditedMemoriesRestartWithoutGBringsTheStoredOnesBack) {
  // After the two Enters the keys go to the menu again. R reloads the file before G saves, so G
  // writes the old "CQ r" back.
  keys("M1QRZ?" + enter() + enter() + "RGS");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(saved().memories[0], "CQ r");

  // The same keys without R, on a fresh platform and folder, do store the new text.
  Kv39Run again;
  again.keys("M1QRZ?" + enter() + enter() + "GS");
  EXPECT_EQ(again.run(), 0);
  EXPECT_EQ(again.saved().memories[0], "QRZ?");
  EXPECT_EQ(again.saved().memories[7], "73 t");
}

TEST_F(Program, RestartForgetsTheSpeedChangedInSending) {
  keys("E++" + esc() + "RS");
  EXPECT_EQ(run(), 0);
  // Two + steps had brought the working speed from 10 to 12. After R the menu shows the file's own
  // dot again, which is 20 WPM.
  EXPECT_EQ(p.screen().text_at(20, 53, 2), "20");
}

TEST_F(Program, LeavingWritesNothing) {
  const std::string before = dir.read("Q0XYZ\xFF\xFF\xFF.005");
  keys("M2NEW" + enter() + enter() + "E+" + esc() + "S");
  EXPECT_EQ(run(), 0);
  // Comparing the raw bytes catches a change in any field, not just in the memory and the speed
  // touched here.
  EXPECT_EQ(dir.read("Q0XYZ\xFF\xFF\xFF.005"), before);
}

TEST_F(Program, OtherMenuKeysAreIgnored) {
  // The final s leaves although it is lower case, because the menu turns keys to upper case before
  // comparing them.
  keys("AQZ1" + enter() + esc() + "s");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(audible_hz(), "");
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x30);
}

TEST_F(Program, KeyThatEndsTheTextPromptIsTheNextMenuChoice) {
  dir.write("CQ.TXT", "E\r\n");
  keys("TCQ.TXT" + enter());
  p.keyboard.press_at(seconds(10), "S");
  EXPECT_EQ(run(), 0);
  // The S was left for the menu, which took it as its choice.
  EXPECT_LT(p.clock.now(), seconds(11));
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x30);
}

TEST_F(Program, EnterAtTheTextEndPromptJustShowsTheMenu) {
  dir.write("CQ.TXT", "E\r\n");
  keys("TCQ.TXT" + enter());
  p.keyboard.press_at(seconds(10), enter());
  // Enter is no menu option, so unlike the S of the test above it cannot end the run, and a second
  // key is needed.
  p.keyboard.press_at(seconds(11), "S");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x30);
}

// Values no writer produces must not stall the menu: S is still taken soon.
class DamagedDot : public Program, public ::testing::WithParamInterface<float> {};

TEST_P(DamagedDot, MenuStillTakesKeys) {
  PracticeSettings s = file_settings();
  s.dot_ticks = GetParam();
  save_settings(dir.files, s, dir.path());
  // Keyboard sending is entered as well, since its idle rhythm is made of gaps one dot long.
  p.keyboard.press_at(seconds(2), "E");
  p.keyboard.press_at(seconds(3), esc());
  p.keyboard.press_at(seconds(4), "S");
  EXPECT_EQ(run(), 0);
  // S arrives at 4 s. The margin allows for a slow poll but not for waiting out a gap of 1e9
  // ticks.
  EXPECT_LT(p.clock.now(), seconds(6));
}

// Zero and a negative length, then two extremes: by the 20.95 / dot ratio used above, 1e-6 would
// be some 20 million WPM and 1e9 practically none.
INSTANTIATE_TEST_SUITE_P(Dots, DamagedDot, ::testing::Values(0.0f, -1.0f, 1e-6f, 1e9f));

TEST(ProgramStart, MissingSettingsFileStops) {
  FakePlatform p;
  FakeFolder empty{p.files};
  // Loading fails before the menu is reached, so no keys are needed.
  EXPECT_THROW(run_transmit_program(p.console, empty.path()), StopError);
}

}  // namespace
}  // namespace kv
