#include "platform/cp437.h"

#include <optional>
#include <unordered_map>

namespace kv {

namespace {

// Code points of the 256 CP437 glyphs as the PC console shows them (the
// control range as its symbols).
constexpr char32_t kGlyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const std::unordered_map<char32_t, uint8_t>& reverse_map() {
  static const auto* m = [] {
    auto* r = new std::unordered_map<char32_t, uint8_t>;
    for (int b = 255; b >= 0; --b) (*r)[kGlyphs[b]] = static_cast<uint8_t>(b);
    for (int b = 0; b < 128; ++b) (*r)[static_cast<char32_t>(b)] = static_cast<uint8_t>(b);
    return r;
  }();
  return *m;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t cp437_glyph(uint8_t byte) { return kGlyphs[byte]; }

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : kGlyphs[b]);
  }
  return out;
}

int cp437_from_unicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  const auto& m = reverse_map();
  auto it = m.find(cp);
  return it == m.end() ? -1 : it->second;
}

int decode_utf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  if (pos >= n) return 0;
  unsigned char c = s[pos];
  if (c < 0x80) {
    cp = c;
    ++pos;
    return 1;
  }
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (len == 0 || pos + static_cast<size_t>(len) > n) return -1;
  char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int i = 1; i < len; ++i) {
    unsigned char k = s[pos + static_cast<size_t>(i)];
    if ((k & 0xC0) != 0x80) return -1;
    v = (v << 6) | (k & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF))
    return -1;
  cp = v;
  pos += static_cast<size_t>(len);
  return len;
}

bool is_utf8_with_non_ascii(std::string_view text) {
  bool non_ascii = false;
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    int len = decode_utf8(text, pos, cp);
    if (len < 0) return false;
    if (len > 1) non_ascii = true;
  }
  return non_ascii;
}

namespace {

// UTF-8 to CP437; what CP437 lacks becomes `unknown`, or nothing without one.
std::string convert_utf8(std::string_view text, std::optional<char> unknown) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    if (decode_utf8(text, pos, cp) < 0) {
      if (unknown) out += *unknown;
      ++pos;
      continue;
    }
    const int b = cp_to_cp437_text(cp);
    if (b >= 0) {
      out += static_cast<char>(b);
    } else if (unknown) {
      out += *unknown;
    }
  }
  return out;
}

}  // namespace

std::string utf8_to_cp437(std::string_view text, char unknown) {
  return convert_utf8(text, unknown);
}

int cp_to_cp437_text(char32_t cp) {
  // In text, control characters stay controls (tabs, CR), not glyphs.
  if (cp < 0x20 || cp == 0x7F) return static_cast<int>(cp);
  return cp437_from_unicode(cp);
}

std::string text_to_cp437(std::string_view bytes) {
  if (!is_utf8_with_non_ascii(bytes)) return std::string(bytes);
  // The byte-order mark many editors write tells how the file is written; it
  // is no character. What CP437 has no place for has no code on the air
  // either: it goes, as the sounder skips any character it does not know.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return convert_utf8(bytes, std::nullopt);
}

}  // namespace kv
