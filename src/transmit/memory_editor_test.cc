/*
 * Drives the editor with keys queued in advance, then checks the stored memories and the screen.
 * Every test goes through run(), whose closing Enter ends the editor's loop. The starting texts
 * differ by number, so a write to the wrong memory shows.
 */
#include "transmit/memory_editor.h"

#include <gtest/gtest.h>

#include "transmit/transmit_testing.h"

namespace kv {
namespace {

using testing::TransmitFixture;

struct Editor : TransmitFixture {
  Editor() {
    for (size_t i = 0; i < 8; ++i) s.settings.memories[i] = "OLD " + std::to_string(i + 1);
  }
  // Types `keys` at time 0 and then Enter, which leaves the editor.
  void run(const std::string& keys) {
    type_keys(keys + enter());
    edit_memories(s);
  }
};

TEST_F(Editor, ShowsEveryMemoryOnItsRow) {
  run("");
  EXPECT_EQ(p.screen().mode(), ScreenMode::graphics_80x30);
  EXPECT_EQ(p.screen().text_at(1, 26, 32), "CONTENIDO ACTUAL DE LAS MEMORIAS");
  EXPECT_EQ(p.screen().text_at(2, 26, 32), std::string(32, '-'));
  for (int n = 1; n <= 8; ++n) {
    // Memory n stands on row 2 + 2n, from row 4 to row 18, with a blank row after each.
    EXPECT_EQ(p.row(2 + 2 * n), "MEMORIA " + std::to_string(n) + ">OLD " + std::to_string(n));
    EXPECT_EQ(p.row(3 + 2 * n), "");
  }
  EXPECT_EQ(p.screen().at(4, 1).fg, 2);
  // Column 11 is the first one after the ten-character label.
  EXPECT_EQ(p.screen().at(4, 11).fg, 6);
  EXPECT_EQ(p.row(30), "      DIGITE EL NUMERO PARA INGRESAR NUEVO CONTENIDO O <ENTER> PARA SALIR");
  EXPECT_EQ(p.screen().at(30, 7).fg, 11);
}

TEST_F(Editor, NewTextReplacesTheMemoryAndIsShown) {
  // The 3 picks the memory and the rest answers the prompt; this Enter ends the entry, the one
  // from run() the editor.
  run("3CQ DE Q0XYZ" + enter());
  EXPECT_EQ(s.settings.memories[2], "CQ DE Q0XYZ");
  EXPECT_EQ(p.row(8), "MEMORIA 3>CQ DE Q0XYZ");
  EXPECT_EQ(s.settings.memories[1], "OLD 2");
}

TEST_F(Editor, EmptyEntryKeepsTheOldText) {
  run("3" + enter());
  EXPECT_EQ(s.settings.memories[2], "OLD 3");
  EXPECT_EQ(p.row(8), "MEMORIA 3>OLD 3");
}

TEST_F(Editor, SeventyFiveCharactersKeepTheFirstSeventyOnOneRow) {
  const std::string typed = std::string(70, 'A') + "BCDEF";
  run("2" + typed + enter());
  EXPECT_EQ(s.settings.memories[1], std::string(70, 'A'));
  EXPECT_EQ(p.row(6), "MEMORIA 2>" + std::string(70, 'A'));
  EXPECT_EQ(p.row(7), "");
}

TEST_F(Editor, OtherKeysDoNothing) {
  // 9 and 0 fall just outside '1' to '8', and Escape does not leave the loop.
  run("90A" + std::string(1, kEscape));
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(s.settings.memories[i], "OLD " + std::to_string(i + 1));
}

TEST_F(Editor, FunctionKeysPutProsignLettersIntoTheText) {
  // Caps Lock makes typed letters upper case; F9-F12 give r s t u.
  run("1cq" + fkey(9) + fkey(10) + fkey(11) + fkey(12) + enter());
  // The prosign letters stay lower case, which tells them from a typed R, S, T or U.
  EXPECT_EQ(s.settings.memories[0], "CQrstu");
}

}  // namespace
}  // namespace kv
