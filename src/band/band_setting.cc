/*
 * Reads the band's options from a comma-separated text and its seed from another, and carries on
 * when something cannot be read, telling so in `notices`. parse_band_setting() cuts the text into
 * items and read_item() matches each against the known names, changing the setting only when the
 * item is good. Good items count even beside bad ones.
 */
#include "band/band_setting.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <random>

#include "platform/notice_lines.h"
#include "platform/option_list.h"

namespace kv {

namespace {

// isspace() is undefined for negative values other than EOF, hence the casts. The result is a view
// into the caller's text.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<double> number_in(std::string_view text, double low, double high) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // The ptr test refuses trailing characters, as in "12x". NaN, which from_chars can read, would
  // pass both range tests, so isfinite() stops it.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < low || v > high)
    return std::nullopt;
  return v;
}

std::optional<int> whole_in(std::string_view text, int low, int high) {
  int v = 0;
  if (!whole_number(text, low, high, v)) return std::nullopt;
  return v;
}

// Applies one item to `s`; false when it cannot be read.
bool read_item(const std::string& item, BandSetting& s) {
  const auto [name, value, has_value] = list_option(item);
  if (name == "snr" && has_value) {
    const auto v = number_in(value, -30, 60);
    if (v) s.snr_db = *v;
    return v.has_value();
  }
  if (name == "bw" && has_value) {
    const auto v = whole_in(value, 100, 3000);
    if (v) s.bw_hz = *v;
    return v.has_value();
  }
  if (name == "qrn") {
    // A bare qrn means 1; a value out of range is refused, not clamped, and leaves s.qrn as it
    // was.
    const auto v = has_value ? whole_in(value, 1, 3) : std::optional<int>(1);
    if (v) s.qrn = *v;
    return v.has_value();
  }
  if (name == "qsb") {
    const auto v = has_value ? number_in(value, 1, 60) : std::optional<double>(kDefaultQsbSeconds);
    if (v) s.qsb_s = *v;
    return v.has_value();
  }
  if (name == "callers" && has_value) {
    const auto v = whole_in(value, 2, 5);
    if (v) s.callers = *v;
    return v.has_value();
  }
  // The assignment is also the result, true. With a value, as in "flutter=1", the item falls
  // through to false.
  if (name == "flutter" && !has_value) return s.flutter = true;
  if (name == "qrm" && !has_value) return s.qrm = true;
  return false;
}

}  // namespace

BandSetting parse_band_setting(std::string_view text, std::vector<std::string>& notices) {
  BandSetting s;
  // The bad items, quoted, as far as a notice has room for them.
  std::string bad;
  size_t bad_count = 0, named = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view raw = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::string item = lower(raw);
    // Empty items, as between the commas of "qrn,,qrm", are skipped without a notice.
    if (item.empty()) continue;
    if (read_item(item, s)) {
      s.on = true;
    } else {
      // The first bad item is quoted whatever its length, later ones only while `bad` is still
      // short; bad_count goes on counting.
      if (++bad_count == 1 || bad.size() < kNoticeQuoteMax) {
        bad += (bad_count > 1 ? ", \"" : "\"") + notice_quote(raw) + "\"";
        ++named;
      }
    }
  }
  if (bad_count == 0) return s;
  if (named < bad_count) bad += ", ... (" + std::to_string(bad_count) + " en total)";
  notices.push_back(std::string("KV_BAND: no se entiende") + (bad_count > 1 ? "n " : " ") + bad +
                    " (snr=DB, bw=100..3000, qrn[=1..3], qsb[=SEGUNDOS], flutter, qrm, "
                    "callers=2..5); se usa el resto.");
  return s;
}

uint64_t band_seed(const char* text, std::vector<std::string>& notices) {
  if (text != nullptr && *text != '\0') {
    const std::string_view t(text);
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // 18446744073709551616 overflows and "-1" is not read as unsigned, so both end in the notice;
    // a null or empty text gives none.
    if (ec == std::errc() && ptr == t.data() + t.size()) return v;
    notices.push_back("KV_BAND_SEED: \"" + notice_quote(t) +
                      "\" no es un número de 0 a 18446744073709551615; los sucesos de la banda "
                      "salen de una semilla al azar.");
  }
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace kv
