// Code page 437: the glyphs of the PC console as Unicode, and the reading of
// UTF-8 text (files, terminal input) into CP437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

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
