#include "platform/cp437.h"

#include <optional>
#include <unordered_map>

namespace kv {

namespace {

const std::unordered_map<char32_t, uint8_t>& reverse_map() {
  static const auto* m = [] {
    auto* r = new std::unordered_map<char32_t, uint8_t>;
    for (int b = 255; b >= 0; --b) (*r)[kCp437Glyphs[b]] = static_cast<uint8_t>(b);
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

char32_t cp437_glyph(uint8_t byte) {
  return kCp437Glyphs[byte];
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : kCp437Glyphs[b]);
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
