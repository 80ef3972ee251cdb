#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Cp437, GlyphsOfTheSuite) {
  EXPECT_EQ(cp437_glyph(0xDB), U'\u2588');  // █
  EXPECT_EQ(cp437_glyph(0xFE), U'\u25A0');  // ■
  EXPECT_EQ(cp437_glyph(0xAF), U'\u00BB');  // »
  EXPECT_EQ(cp437_glyph(0xA5), U'\u00D1');  // Ñ
  EXPECT_EQ(cp437_glyph(0xCD), U'\u2550');  // ═
  EXPECT_EQ(cp437_to_utf8("\xA5"
                          "A\xDB"),
            "\xC3\x91"
            "A\xE2\x96\x88");
}

// Every glyph written in the source compiles to its own byte.
static_assert([]() consteval {
  for (int b = 0; b < 256; ++b)
    if (cp437_detail::byte_for(kCp437Glyphs[b]) != b) return false;
  return true;
}());

TEST(Cp437, LiteralsCompileToTheBytesTheRunTimeConversionGives) {
  EXPECT_EQ(std::string("SEÑALES"_cp437), utf8_to_cp437("SEÑALES"));
  EXPECT_EQ(std::string("Máx. 99"_cp437), utf8_to_cp437("Máx. 99"));
  EXPECT_EQ(std::string("░▒▓█▄▌▐▀■"_cp437), utf8_to_cp437("░▒▓█▄▌▐▀■"));
  EXPECT_EQ(std::string("╒═╕│╘╛─"_cp437), utf8_to_cp437("╒═╕│╘╛─"));
  EXPECT_EQ(std::string("\x1b[ plain ASCII ~"_cp437), "\x1b[ plain ASCII ~");
  EXPECT_EQ(std::string("SEÑALES"_cp437),
            "SE\xA5"
            "ALES");
  EXPECT_EQ(U'█'_cp437, '\xDB');
  EXPECT_EQ(cp437_byte(U'│'), 0xB3);
}

TEST(Cp437, Utf8TextToCp437) {
  EXPECT_EQ(utf8_to_cp437("canci\xC3\xB3n"), "canci\xA2n");
  EXPECT_EQ(utf8_to_cp437("\xC3\xB1"), "\xA4");   // ñ
  EXPECT_EQ(utf8_to_cp437("a\tb\r"), "a\tb\r");   // controls stay controls
  EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC"), "?");  // € is not in CP437
  EXPECT_EQ(utf8_to_cp437("\xC3"), "?");          // cut sequence
}

TEST(Cp437, FileTextIsConvertedOnlyWhenItIsUtf8) {
  EXPECT_EQ(text_to_cp437("canci\xC3\xB3n"), "canci\xA2n");
  EXPECT_EQ(text_to_cp437("canci\xA2n"), "canci\xA2n");  // already CP437
  EXPECT_EQ(text_to_cp437("plain"), "plain");
  EXPECT_EQ(text_to_cp437(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(text_to_cp437("I\xFF\xA4\x9E"), "I\xFF\xA4\x9E");
}

// A byte-order mark is not text, and a character CP437 has no place for is
// skipped, as the sounder skips any character it has no code for.
TEST(Cp437, FileTextDropsTheByteOrderMarkAndWhatCp437Lacks) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  for (const Case& c : {
           Case{"\xEF\xBB\xBF"
                "CQ",
                "CQ"},  // mark, then ASCII
           Case{"\xEF\xBB\xBF"
                "canci\xC3\xB3n",
                "canci\xA2n"},                                // mark, then UTF-8
           Case{"\xE2\x80\x9CQRZ\xE2\x80\x9D", "QRZ"},        // typographic quotes
           Case{"73 \xE2\x80\x94 TU\xE2\x80\xA6", "73  TU"},  // dash, ellipsis
           Case{"5 \xE2\x82\xAC \xC3\xB1", "5  \xA4"},        // euro sign
       }) {
    EXPECT_EQ(text_to_cp437(c.utf8), c.cp437) << c.utf8;
  }
}

TEST(Cp437, Utf8DecoderRejectsOverlongAndSurrogates) {
  // F5-FF never start UTF-8: CP437 text such as "\xFE\xA4\x82" is no code point.
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xFE\xA4\x82", "\xF8\xA4\xA0\x82", "\xFF\xA4\x9E"}) {
    std::string s(bad);
    size_t pos = 0;
    char32_t cp = 0;
    EXPECT_EQ(decode_utf8(s, pos, cp), -1) << s;
    EXPECT_EQ(pos, 0u);
  }
}

TEST(Cp437, RoundTripOfEveryPrintableByte) {
  for (int b = 0x20; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one) << b;
  }
}

}  // namespace
}  // namespace kv
