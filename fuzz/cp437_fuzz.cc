// Code page 437 conversions under any bytes: CP437 text sent out as UTF-8
// reads back as the same bytes; UTF-8 decoding agrees with a plain reference
// decoder; converted text has one byte per character read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace {

// Reference: the length of the valid UTF-8 sequence at s[i], 0 when invalid.
size_t reference_length(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t len = 0;
  char32_t min = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Every CP437 text survives the trip through UTF-8.
  if (kv::text_to_cp437(kv::cp437_to_utf8(bytes)) != bytes) __builtin_trap();

  bool valid = true, non_ascii = false;
  size_t chars = 0;
  for (size_t i = 0; i < size;) {
    char32_t want = 0, got = 0;
    size_t pos = i;
    const size_t len = reference_length(bytes, i, want);
    const int r = kv::decode_utf8(bytes, pos, got);
    if (len == 0) {
      if (r != -1 || pos != i) __builtin_trap();
      valid = false;
      ++i;
    } else {
      if (r != static_cast<int>(len) || pos != i + len || got != want) __builtin_trap();
      non_ascii |= len > 1;
      i += len;
    }
    ++chars;
  }
  if (kv::is_utf8_with_non_ascii(bytes) != (valid && non_ascii)) __builtin_trap();

  // One CP437 byte for each character, and for each invalid byte.
  if (kv::utf8_to_cp437(bytes).size() != chars) __builtin_trap();
  const std::string text = kv::text_to_cp437(bytes);
  // A file's UTF-8 loses its byte-order mark and what CP437 lacks, nothing more.
  if (valid && non_ascii ? text.size() > chars : text != bytes) __builtin_trap();
  return 0;
}
