/*
 * Turns a copying session into one CSV line and reads such lines back. make_record fills a
 * HistoryRecord from a tally, history_line writes it, parse_history rebuilds the records from the
 * whole text, and recent_counts adds up the character counts of the latest ones. Writer and reader
 * share the order of the fields and the quoting, so they have to change together.
 */
#include "copy/copy_history.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

// Time, drill, speed, sent, right, per cent, extra and the counts. It is also the index where the
// optional fist columns begin.
constexpr size_t kFields = 8;

// Always quoted: the field has blanks and may hold a comma.
std::string quoted_field(std::string_view field) {
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Undoes quoted_field. It starts with one field, so an empty line gives a single empty field,
// which parse_history drops for its count.
std::vector<std::string> split_csv(std::string_view line) {
  std::vector<std::string> fields(1);
  bool in_quotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_quotes) {
      // The doubled quote has to be tested before the closing one, or a quote among the counted
      // characters would end the field early.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      in_quotes = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The number must take up the whole text: "12x", a negative or an overflowing value is refused.
// out may already be changed when the result is false, so callers discard it.
bool read_int(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// "A:0/2 Q:2/3"; an entry that does not parse spoils the whole field.
bool read_counts(std::string_view text, std::map<char, CharCount>& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    // Searched from the right because the counted character may itself be a colon or a slash: in
    // "/:0/3" the colon is at 1 and the slash at 3.
    const size_t colon = entry.rfind(':'), slash = entry.rfind('/');
    if (colon != 1 || slash == std::string_view::npos || slash < colon) return false;
    if (entry[0] < '!' || entry[0] > '~') return false;  // printable ASCII only
    CharCount c;
    if (!read_int(entry.substr(2, slash - 2), c.missed) ||
        !read_int(entry.substr(slash + 1), c.sent) || c.missed > c.sent)
      return false;
    // A character listed twice has its counts added, not replaced.
    CharCount& sum = out[entry[0]];
    sum.missed += c.missed;
    sum.sent += c.sent;
  }
  return true;
}

// "2026-12-23T17:14:05" exactly: digits where the digits go.
bool iso_like(std::string_view t) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (t.size() != kShape.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (kShape[i] == 'd' ? !(t[i] >= '0' && t[i] <= '9') : t[i] != kShape[i]) return false;
  return true;
}

}  // namespace

std::string iso_time(const LocalTime& t) {
  // Rounded down first, so 61999.9 is still 17:13:19 and not the next second.
  const long total = std::lround(std::floor(t.seconds_since_midnight));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02ld:%02ld:%02ld", t.year, t.month, t.day,
                total / 3600 % 24, total / 60 % 60, total % 60);
  return buf;
}

HistoryRecord make_record(const CopyTally& tally, char drill, const LocalTime& when) {
  HistoryRecord r;
  r.when = iso_time(when);
  r.drill = drill;
  r.wpm = tally.speed_wpm();
  r.sent = tally.chars_sent;
  r.right = tally.chars_right;
  r.per_cent = tally.right_per_cent();
  r.extra = tally.chars_extra;
  r.by_char = tally.by_char;
  return r;
}

std::string history_line(const HistoryRecord& r) {
  std::string counts;
  for (const auto& [ch, c] : r.by_char) {
    if (!counts.empty()) counts += ' ';
    counts += ch;
    counts += ':' + std::to_string(c.missed) + '/' + std::to_string(c.sent);
  }
  std::string line = r.when + ',' + (r.echo ? "eco-" : "") + std::string(1, r.drill) + ',' +
                     std::to_string(r.wpm) + ',' + std::to_string(r.sent) + ',' +
                     std::to_string(r.right) + ',' + std::to_string(r.per_cent) + ',' +
                     std::to_string(r.extra) + ',' + quoted_field(counts);
  if (r.fist) {
    const std::vector<std::string> fist = fist_fields(*r.fist);
    for (size_t i = 0; i + 1 < fist.size(); ++i) line += ',' + fist[i];
    line += ',' + quoted_field(fist.back());
  }
  return line;
}

std::vector<HistoryRecord> parse_history(std::string_view text) {
  std::vector<HistoryRecord> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> f = split_csv(line);
    // A line that fails this or a later check is left out and reading goes on, so one damaged line
    // does not cost the others.
    if (f.size() != kFields && f.size() != kFields + kFistFields) continue;
    HistoryRecord r;
    r.echo = f[1].size() == 5 && f[1].starts_with("eco-");
    // The length must be 5 with the prefix, as in "eco-A", or 1 without it; this also ensures that
    // back() below has a character to read.
    if (f[1].size() != (r.echo ? 5u : 1u)) continue;
    r.when = f[0];
    r.drill = f[1].back();
    if (f.size() > kFields) {
      FistColumns fist;
      if (!read_fist_fields(f, kFields, fist)) continue;
      r.fist = std::move(fist);
    }
    if (!iso_like(r.when) || r.drill < 'A' || r.drill > 'Z' || !read_int(f[2], r.wpm) ||
        !read_int(f[3], r.sent) || !read_int(f[4], r.right) || !read_int(f[5], r.per_cent) ||
        !read_int(f[6], r.extra) || r.right > r.sent || r.per_cent > 100 ||
        !read_counts(f[7], r.by_char))
      continue;
    out.push_back(std::move(r));
  }
  return out;
}

std::map<char, CharCount> recent_counts(const std::vector<HistoryRecord>& records,
                                        size_t sessions) {
  std::map<char, CharCount> sum;
  // Takes the end of the list as the latest, the order parse_history keeps from the text. With 12
  // records and 10 sessions it starts at index 2; with fewer records than sessions it takes them
  // all.
  const size_t first = records.size() > sessions ? records.size() - sessions : 0;
  for (size_t i = first; i < records.size(); ++i)
    for (const auto& [ch, c] : records[i].by_char) {
      sum[ch].missed += c.missed;
      sum[ch].sent += c.sent;
    }
  return sum;
}

}  // namespace kv
