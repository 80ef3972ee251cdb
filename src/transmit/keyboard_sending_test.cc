#include "transmit/keyboard_sending.h"

#include <gtest/gtest.h>

#include <limits>

#include "paddle/morse_decoder.h"
#include "paddle/paddle_keyer.h"
#include "platform/cp437.h"
#include "testing/fake_keyed_input.h"
#include "transmit/send_screen.h"
#include "transmit/transmit_testing.h"

namespace kv {
namespace {

using testing::ms;
using testing::TransmitFixture;

constexpr int64_t kNsPerSecond = 1'000'000'000;

struct Sending : TransmitFixture {
  // Types `keys` at time 0 and Escape ten minutes later (keys typed during a
  // memory are taken by it), and runs keyboard sending.
  void run(const std::string& keys) {
    type_keys(keys);
    p.keyboard.press_at(testing::seconds(600), esc());
    keyboard_sending(s);
  }
  std::string cursor() {
    Screen& sc = p.screen();
    return std::to_string(sc.row()) + "," + std::to_string(sc.col());
  }
};

TEST_F(Sending, ScreenShowsMemoriesProsignsKeysAndStatus) {
  s.settings.memories[0] = "CQ CQ DE Q0XYZ r K";
  s.settings.memories[7] = "73 t";
  run("");
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x60);
  EXPECT_EQ(p.row(1), std::string(80, U'═'_cp437));
  EXPECT_EQ(p.row(2),
            "LOS CARACTERES ESPECIALES, Y MEMORIAS SE ACTIVAN DIGITANDO TECLAS DE FUNCIONES");
  EXPECT_EQ(p.row(4), " F1>CQ CQ DE Q0XYZ r K");
  EXPECT_EQ(p.row(10), " F7>");
  EXPECT_EQ(p.row(11), " F8>73 t");
  EXPECT_EQ(p.row(12), " F9>AR - Fin de mensaje");
  EXPECT_EQ(p.row(13), "F10>KN - Cambio");
  EXPECT_EQ(p.row(14), "F11>SK - Final de transmisión"_cp437);
  EXPECT_EQ(p.row(15), "F12>BT - Doble guión"_cp437);
  EXPECT_EQ(p.row(16), std::string(80, U'─'_cp437));
  EXPECT_EQ(
      p.screen().row_text(17),
      "->VELOCIDAD  +>VELOCIDAD  ENTER>Guión  ESCAPE> Cortar emisión de Memoria o Salir"_cp437);
  EXPECT_EQ(p.row(18), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.screen().row_text(58),
            "Velocidad> 20 WPM ■ PRODUCCION Q0XYZ ■ DIGITAR <ESCAPE> PARA TERMINAR LA "_cp437
            "EMISION");
  EXPECT_EQ(p.row(59), std::string(80, U'─'_cp437));
  EXPECT_EQ(p.row(60), "");
  // Key names in 11, texts in 6, the speed value in 11, labels in 6.
  EXPECT_EQ(p.screen().at(4, 2).fg, 11);
  EXPECT_EQ(p.screen().at(4, 5).fg, 6);
  EXPECT_EQ(p.screen().at(58, 1).fg, 6);
  EXPECT_EQ(p.screen().at(58, 12).fg, 11);
  EXPECT_EQ(s.status_colour, 6);
  EXPECT_EQ(cursor(), "19,1");
}

// What a key echoes, where the echo goes on, and what it keys.
struct KeyCase {
  const char* name;
  std::string keys;
  std::string row19;
  std::string cursor;
  std::string keyed;
};

class SendingKeys : public Sending, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SendingKeys, EchoRowAndKeying) {
  const KeyCase& c = GetParam();
  run(c.keys);
  EXPECT_EQ(p.row(19), c.row19);
  EXPECT_EQ(cursor(), c.cursor);
  EXPECT_EQ(keyed(), c.keyed + "|");  // the Escape that leaves cuts what sounds
  EXPECT_EQ(p.tone.tones.front().request.hz, 20000);
  for (const auto& t : p.tone.tones) {
    if (!t.request.silent) {
      EXPECT_EQ(t.request.hz, 500);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SendingKeys,
    ::testing::Values(
        KeyCase{"EnterSendsTheHyphenAndStartsARow", "K" + TransmitFixture::enter(), "K -", "20,1",
                "-.- -....- "},
        KeyCase{"PeriodStartsARow", "E.", "E.", "20,1", ". .-.-.- "},
        KeyCase{"F9EchoesABlankThenAR", "E" + TransmitFixture::fkey(9), "E [AR]", "19,8",
                ". .-.-. "},
        KeyCase{"F10EchoesABlankThenKNAndStartsARow", "E" + TransmitFixture::fkey(10), "E [KN]",
                "20,1", ". -.--. "},
        KeyCase{"F11EchoesSKWithoutABlank", "E" + TransmitFixture::fkey(11), "E[SK]", "19,7",
                ". ...-.- "},
        KeyCase{"F12EchoesBT", "E" + TransmitFixture::fkey(12), "E =", "19,5", ". -...- "},
        KeyCase{"TypedLettersArriveInUpperCase", "cq", "CQ", "19,3", "-.-. --.- "},
        KeyCase{"SpeedKeysAreNeverSent", "E+-E", "EE", "19,3", ". . "},
        KeyCase{"UnknownAndExtendedKeysDoNothing",
                std::string("E#") + extended_key(scan::kUp) + "E", "EE", "19,3", ". . "}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Sending, TypedBlankIsEchoedWithoutSilence) {
  run("E E");
  EXPECT_EQ(p.row(19), "E E");
  // The one-dot gap of the screen, then the two characters back to back.
  p.tone.tones.resize(5);
  EXPECT_EQ(tones(), "S20000x1.0475 T500x1.0475 S20000x3.1425 T500x1.0475 S20000x3.1425");
}

TEST_F(Sending, KeyTypedWhileIdleStartsAtOnce) {
  // Waiting queues no silence, so a key typed after a pause is keyed the
  // moment it arrives; only the screen's one-dot gap comes before it.
  const int64_t dot = testing::tick_counts(s.settings.dot_ticks);
  p.keyboard.press_at(10 * dot + 5, "E");
  p.keyboard.press_at(20 * dot, esc());
  keyboard_sending(s);
  ASSERT_GE(p.tone.tones.size(), 2u);
  EXPECT_EQ(testing::describe(p.tone.tones[0].request), "S20000x1.0475");
  EXPECT_EQ(p.tone.tones[1].start, 10 * dot + 5);
  EXPECT_EQ(testing::describe(p.tone.tones[1].request), "T500x1.0475");
}

TEST_F(Sending, KeysTypedAheadKeepTheCharacterGap) {
  // The second key arrives while the first character's gap still runs: it
  // starts when that gap ends, never sooner.
  const int64_t dot = testing::tick_counts(s.settings.dot_ticks);
  p.keyboard.press_at(5 * dot, "E");
  p.keyboard.press_at(5 * dot + 10, "E");
  p.keyboard.press_at(30 * dot, esc());
  keyboard_sending(s);
  ASSERT_GE(p.tone.tones.size(), 5u);
  EXPECT_EQ(p.tone.tones[1].start, 5 * dot);
  EXPECT_EQ(p.tone.tones[3].start,
            5 * dot + dot + testing::tick_counts(s.settings.dot_ticks * s.settings.char_pause));
}

struct SpeedCase {
  float start_wpm;
  std::string keys;
  float end_wpm;
  std::string shown;  // columns 12-13 of row 58
};

class SendingSpeed : public Sending, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SendingSpeed, ClampedToFourAndNinetyNine) {
  const SpeedCase& c = GetParam();
  set_working_speed(s, c.start_wpm);
  run(c.keys);
  EXPECT_EQ(s.settings.pileup_min_speed, c.end_wpm);
  EXPECT_EQ(s.settings.dot_ticks, 20.95f / c.end_wpm);
  EXPECT_EQ(s.settings.dash_ticks, s.settings.dot_ticks * 3.0f);
  EXPECT_EQ(p.screen().text_at(58, 12, 2), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SendingSpeed,
                         ::testing::Values(SpeedCase{99, "+", 99, "99"},
                                           SpeedCase{98, "++", 99, "99"},
                                           SpeedCase{4, "-", 4, " 4"}, SpeedCase{10, "-", 9, " 9"},
                                           SpeedCase{20, "+++-", 22, "22"}));

TEST_F(Sending, SpeedKeyRedrawsStatusAndPutsTheCursorBack) {
  run("CQ+D");
  EXPECT_EQ(p.row(19), "CQD");
  EXPECT_EQ(p.screen().text_at(58, 12, 2), "21");
  EXPECT_EQ(p.screen().at(19, 3).fg, 2);
  // C and Q at 20 WPM, D at 21.
  const float d20 = 20.95f / 20, d21 = 20.95f / 21;
  EXPECT_EQ(audible(), (std::vector<float>{3 * d20, d20, 3 * d20, d20, 3 * d20, 3 * d20, d20,
                                           3 * d20, 3 * d21, d21, d21}));
}

TEST_F(Sending, SpeedFromAFileWithNoNumberStartsAtTheLimits) {
  s.settings.pileup_min_speed = std::numeric_limits<float>::quiet_NaN();
  run("+");
  EXPECT_EQ(s.settings.pileup_min_speed, 4);
}

TEST_F(Sending, EchoReachingRow57RebuildsTheScreen) {
  // 38 hyphens take rows 19 to 56; the 38th line end reaches row 57.
  std::string keys;
  for (int i = 0; i < 38; ++i) keys += enter();
  run(keys + "E");
  EXPECT_EQ(p.row(19), "E");
  EXPECT_EQ(p.row(20), "");
  EXPECT_EQ(p.row(4), " F1>");
  EXPECT_EQ(p.row(57), std::string(80, U'─'_cp437));
}

// --- memories ---

TEST_F(Sending, MemoryBlankAddsTheWordGapAndEndsTheRow) {
  s.settings.memories[0] = "E E";
  p.keyboard.press_at(testing::seconds(1), "T");
  run(fkey(1));
  EXPECT_EQ(p.row(19), "E E");
  EXPECT_EQ(p.row(20), "T");
  p.tone.tones.resize(6);
  EXPECT_EQ(tones(),
            "S20000x1.0475 T500x1.0475 S20000x3.1425 S20000x5.2375 T500x1.0475 S20000x3.1425");
  EXPECT_EQ(keyed(), ". /. ");
}

TEST_F(Sending, MemoryProsignLettersAndNoUpperCasing) {
  // r s t u are AR KN SK BT; other lower-case letters, and j..q, are skipped.
  s.settings.memories[1] = "KrsjtuaE";
  run(fkey(2));
  EXPECT_EQ(p.row(19), "K [AR]  [KN] [SK]  = E");
  EXPECT_EQ(keyed(), "-.- .-.-. -.--. ...-.- -...- . |");
}

TEST_F(Sending, EmptyMemoryOnlyStartsANewRow) {
  run("E" + fkey(5) + "T");
  EXPECT_EQ(p.row(19), "E");
  EXPECT_EQ(p.row(20), "T");
  EXPECT_EQ(keyed(), ". - |");
}

TEST_F(Sending, EscapeCutsTheMemoryWithinAnElementThenLeaves) {
  s.settings.memories[2] = "CQ CQ CQ";
  p.keyboard.press(fkey(3));
  p.keyboard.press_at(ms(100), esc());  // while the dash of C sounds
  p.keyboard.press_at(ms(100), esc());  // the second leaves
  keyboard_sending(s);
  // The dash ends; the sound is cut as the next element would start.
  EXPECT_EQ(keyed(), "-||");
  const auto& t = p.tone.tones;
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(testing::describe(t[3].request), "S37x0");
  EXPECT_EQ(t[3].start, t[1].start + testing::tick_counts(s.settings.dash_ticks));
  // The screen was built again (its dot of silence), then the second Escape.
  EXPECT_EQ(testing::describe(t[4].request), "S20000x1.0475");
  EXPECT_EQ(p.row(19), "");
  EXPECT_EQ(p.row(4), " F1>");
}

// A paste far ahead of the Morse, then Escape: what was typed ahead is
// dropped, the character sounding is cut within an element, and the
// sending screen is left.
TEST_F(Sending, EscapeBehindAPasteLeavesWithinAnElement) {
  p.keyboard.type_at(0, std::string(20000, 'E') + "TTTT");
  const int64_t escape_at = testing::seconds(3) + ms(30);
  p.keyboard.press_at(escape_at, esc());
  keyboard_sending(s);
  const auto& t = p.tone.tones;
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(testing::describe(t.back().request), "S37x0");
  EXPECT_LE(t.back().start - escape_at, testing::tick_counts(s.settings.dash_ticks));
  // Nothing was asked of the output after the cut, and no T was sent.
  EXPECT_EQ(keyed().find('-'), std::string::npos);
  EXPECT_TRUE(p.keyboard.empty());
}

TEST_F(Sending, SpeedKeysDuringAMemoryRaiseEachNextCharacterAndLoseNone) {
  s.settings.memories[0] = "EEEEE";
  run(fkey(1) + "+++");
  EXPECT_EQ(p.row(19), "EEEEE");
  EXPECT_EQ(audible(),
            (std::vector<float>{20.95f / 21, 20.95f / 22, 20.95f / 23, 20.95f / 23, 20.95f / 23}));
  EXPECT_EQ(p.screen().text_at(58, 12, 2), "23");
}

TEST_F(Sending, LongMemoryIsSentWholeAcrossAScreenRebuild) {
  // Start on row 56; a 100-character memory runs over the sending area.
  std::string keys;
  for (int i = 0; i < 37; ++i) keys += enter();
  s.settings.memories[3] = std::string(100, 'E');
  run(keys + fkey(4));
  // Each E is a dot followed by the character gap.
  const std::string all = tones();
  size_t es = 0;
  for (size_t at = 0; (at = all.find("T500x1.0475 S20000x3.1425", at)) != std::string::npos; ++at)
    ++es;
  EXPECT_EQ(es, 100u);
  // Row 56 took 80 of them; the other 20 went on at row 19 of a new screen.
  EXPECT_EQ(p.row(19), std::string(20, 'E'));
  EXPECT_EQ(p.row(56), "");
  // The screen shows what fits of the memory on its row; the rows below hold.
  EXPECT_EQ(p.row(7), " F4>" + std::string(76, 'E'));
  EXPECT_EQ(p.row(8), " F5>");
  EXPECT_EQ(p.row(18), std::string(80, U'─'_cp437));
}

TEST_F(Sending, DotOfZeroFromADamagedFileStillLeavesOnEscape) {
  s.settings.dot_ticks = 0;
  s.settings.dash_ticks = 0;
  p.keyboard.press_at(testing::seconds(2), esc());
  keyboard_sending(s);
  EXPECT_GE(p.clock.now(), testing::seconds(2));
  EXPECT_TRUE(p.tone.tones.empty());
}

// The operator's key beside the keyboard: a keyer's exact elements from
// `from_ns` on, a character gap between characters, a word gap for " ".
struct KeyedSending : Sending {
  KeyedSending() { p.platform.keyed_input = &key; }
  void send(int64_t from_ns, const std::string& patterns) {
    const int64_t dot = dot_ns_at(20);
    int64_t t = from_ns;
    for (char c : patterns) {
      if (c == ' ') {
        t += 2 * dot;  // a character gap, and this makes a word gap of 7
        continue;
      }
      if (c == '/') {
        t += 4 * dot;
        continue;
      }
      const int64_t len = c == '.' ? dot : 3 * dot;
      key.key(t, t + len);
      t += len + dot;
    }
  }
  testing::FakeKeyedInput key{p.clock};
};

TEST_F(KeyedSending, WhatIsKeyedIsEchoedAsItEndsBesideTypedKeys) {
  p.keyboard.press("E");
  send(2 * kNsPerSecond, "-.-. --.-");  // CQ
  p.keyboard.press_at(testing::seconds(6), "K");
  p.keyboard.press_at(testing::seconds(600), esc());
  keyboard_sending(s);
  EXPECT_EQ(p.row(19), "ECQ K");  // the pause before K was a word gap
  EXPECT_EQ(p.screen().at(19, 2).fg, p.screen().at(19, 1).fg);
  EXPECT_EQ(p.screen().at(19, 3).fg, p.screen().at(19, 5).fg);
  EXPECT_EQ(key.wpm_set.front(), 20);
  EXPECT_EQ(key.releases, 1);
}

TEST_F(KeyedSending, WordGapsAndPatternsThatAreNoCharacter) {
  send(2 * kNsPerSecond, "-.. . / ........");  // DE, then eight dots
  p.keyboard.press_at(testing::seconds(600), esc());
  keyboard_sending(s);
  EXPECT_EQ(p.row(19), std::string("DE ") + MorseDecoder::kUnknownMark);
  EXPECT_EQ(key.releases, 1);
}

TEST_F(KeyedSending, SpeedKeysSetTheKeyersSpeed) {
  p.keyboard.type("++-");
  p.keyboard.press_at(testing::seconds(600), esc());
  keyboard_sending(s);
  EXPECT_EQ(key.wpm_set, (std::vector<int>{20, 21, 22, 21}));
}

TEST_F(KeyedSending, EscapeReleasesTheKeyAndShowsTheFist) {
  send(1 * kNsPerSecond, "... --- ...");
  p.keyboard.press_at(testing::seconds(600), esc());
  keyboard_sending(s);
  EXPECT_EQ(p.row(19), "SOS");
  EXPECT_EQ(key.releases, 1);
  ASSERT_FALSE(p.display.notices.empty());
  EXPECT_EQ(p.display.notices.back().rfind("Puño: 20 WPM", 0), 0u) << p.display.notices.back();
}

}  // namespace
}  // namespace kv
