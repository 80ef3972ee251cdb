#include "morse/morse_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace kv {
namespace {

// One line an entry, in the order searched: its keys, its pattern, its echo
// in quotes, and "gap" when one more dot of silence comes before the
// character gap.
std::string listing(const MorseTable& table) {
  std::string out;
  for (const MorseEntry& e : table.entries) {
    for (size_t i = 0; i < e.keys.size(); ++i) out += (i ? ",\"" : "\"") + e.keys[i] + "\"";
    out += " " + e.pattern + " \"" + e.echo + "\"" + (e.extra_gap ? " gap" : "") + "\n";
  }
  return out;
}

// The letters A to Z, then 1 to 9, then 0: the start of both tables.
const std::string kLettersAndDigits = R"("A" .- "A"
"B" -... "B"
"C" -.-. "C"
"D" -.. "D"
"E" . "E"
"F" ..-. "F"
"G" --. "G"
"H" .... "H"
"I" .. "I"
"J" .--- "J"
"K" -.- "K"
"L" .-.. "L"
"M" -- "M"
"N" -. "N"
"O" --- "O"
"P" .--. "P"
"Q" --.- "Q"
"R" .-. "R"
"S" ... "S"
"T" - "T"
"U" ..- "U"
"V" ...- "V"
"W" .-- "W"
"X" -..- "X"
"Y" -.-- "Y"
"Z" --.. "Z"
"1" .---- "1"
"2" ..--- "2"
"3" ...-- "3"
"4" ....- "4"
"5" ..... "5"
"6" -.... "6"
"7" --... "7"
"8" ---.. "8"
"9" ----. "9"
"0" ----- "0"
)";

TEST(MorseTable, PracticeTableIsEveryPatternAsKv37Sounds) {
  EXPECT_EQ(listing(practice_table()), kLettersAndDigits + R"table("-" -....- "-"
"=" -...- "="
"/" -..-. "/"
"?" ..--.. "?"
"." .-.-.- "."
"," --..-- ","
"á" .-.- "á"
"é" ..-.. "é"
"Ñ" --.-- "Ñ"
"#" .-.-. "[AR] "
"@" ...-.- "[SK] "
"$" -.--. "[KN] "
)table"_cp437);
  EXPECT_FALSE(practice_table().echo_first);
}

TEST(MorseTable, TransmissionTableIsEveryPatternAsKv39Keys) {
  EXPECT_EQ(listing(transmission_table()), kLettersAndDigits + R"table("-"," - " -....- " - "
"/" -..-. "/"
"?" ..--.. "?"
"." .-.-.- "."
":" ---... ":"
"," --..-- ","
"á" .-.- "á"
"é" ..-.. "é"
"Ñ" --.-- "Ñ"
"'" .----. "'"
"!" .-.-. "[AR] "
"$" -.--. "[KN] "
"%" ...-.- "[SK] "
"(" -.--.- "(" gap
")" -.--.- ")" gap
"u","=" -...- " = "
)table"_cp437);
  EXPECT_TRUE(transmission_table().echo_first);
}

// The first entry whose key is the whole string: no prefix, no case folding.
TEST(MorseTable, FindsWholeKeysOnly) {
  const MorseTable& t = transmission_table();
  ASSERT_NE(t.find(" - "), nullptr);
  EXPECT_EQ(t.find(" - ")->pattern, "-....-");
  EXPECT_EQ(t.find("u")->echo, " = ");
  EXPECT_EQ(t.find("U")->pattern, "..-");
  for (const char* absent : {"", " ", "a", "AB", "-  ", "#", "@"})
    EXPECT_EQ(t.find(absent), nullptr) << '"' << absent << '"';
  EXPECT_EQ(practice_table().find("u"), nullptr);
  EXPECT_EQ(practice_table().find(" - "), nullptr);
}

}  // namespace
}  // namespace kv
