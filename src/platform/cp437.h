// Code page 437: the glyphs of the PC console as Unicode, the reading of
// UTF-8 text (files, terminal input) into CP437 bytes, and the screen texts
// of the source, written in UTF-8 and turned into CP437 as they compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Code points of the 256 CP437 glyphs as the PC console shows them (the
// control range as its symbols).
inline constexpr char32_t kCp437Glyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace cp437_detail {

// Not a constant expression: reaching it while a literal is converted stops
// the compilation there.
inline void character_not_in_cp437() {}
inline void invalid_utf8_in_literal() {}

constexpr uint8_t byte_for(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (int b = 1; b < 256; ++b)
    if (kCp437Glyphs[b] == cp) return static_cast<uint8_t>(b);
  character_not_in_cp437();
  return 0;
}

// Decodes the UTF-8 sequence at text[pos] and moves pos past it.
constexpr char32_t next_code_point(const char* text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos++]);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (more == 0) invalid_utf8_in_literal();
  char32_t cp = lead & (0x3F >> more);
  for (; more > 0; --more) {
    const auto b = static_cast<uint8_t>(text[pos++]);
    if ((b & 0xC0) != 0x80) invalid_utf8_in_literal();
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

}  // namespace cp437_detail

// A string literal in UTF-8 as CP437 bytes, NUL-terminated: never longer.
template <size_t N>
struct Cp437Literal {
  consteval Cp437Literal(const char (&utf8)[N]) {
    size_t pos = 0;
    while (pos + 1 < N) {
      const char32_t cp = cp437_detail::next_code_point(utf8, pos);
      text[size++] = static_cast<char>(cp437_detail::byte_for(cp));
    }
  }
  char text[N]{};
  size_t size = 0;
};

// "SEÑALES"_cp437: the CP437 bytes of a screen text written in UTF-8; a
// character CP437 lacks does not compile.
template <Cp437Literal L>
constexpr const char* operator""_cp437() {
  return L.text;
}
// U'█'_cp437: one CP437 character, as a char.
consteval char operator""_cp437(char32_t cp) {
  return static_cast<char>(cp437_detail::byte_for(cp));
}
// The CP437 byte of one character, for the cells of the screen grid.
consteval uint8_t cp437_byte(char32_t cp) {
  return cp437_detail::byte_for(cp);
}

// The Unicode code point the console shows for a CP437 byte (0x01 is ☺,
// 0xDB is █, 0xFE is ■).
char32_t cp437_glyph(uint8_t byte);

// CP437 text as UTF-8 (bytes below 0x80 unchanged).
std::string cp437_to_utf8(std::string_view text);

// The CP437 byte showing code point cp, or -1 when CP437 has none.
int cp437_from_unicode(char32_t cp);
// The same for text: control characters map to themselves.
int cp_to_cp437_text(char32_t cp);

// Decodes one UTF-8 sequence at pos: returns its length and advances pos, 0
// at the end, -1 for an invalid sequence (pos unchanged).
int decode_utf8(std::string_view text, size_t& pos, char32_t& cp);

// True when text is valid UTF-8 and holds at least one non-ASCII character.
bool is_utf8_with_non_ascii(std::string_view text);

// UTF-8 to CP437; what CP437 lacks, and invalid bytes, become `unknown`.
std::string utf8_to_cp437(std::string_view text, char unknown = '?');

// The bytes of a text file as CP437: valid UTF-8 with non-ASCII characters is
// converted (a leading byte-order mark dropped, characters CP437 lacks
// skipped), anything else is taken as CP437 already.
std::string text_to_cp437(std::string_view bytes);

}  // namespace kv
