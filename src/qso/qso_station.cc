/*
 * Helpers for the text fields of a station; positions and prefixes are taken after callsign_of has
 * dropped the leading blank.
 */
#include "qso/qso_station.h"

#include <cstdlib>

namespace kv {

bool is_home(const QsoStation& station) {
  return station.call.ends_with(home::kCallsign);
}

std::string as_printed(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(std::abs(value));
}

std::string callsign_of(const std::string& call) {
  return call.starts_with(' ') ? call.substr(1) : call;
}

std::string callsign_part(const std::string& call, size_t first, size_t count) {
  const std::string callsign = callsign_of(call);
  // The range test comes first because substr throws when its start lies past the end of the
  // string.
  return first >= 1 && first <= callsign.size() ? callsign.substr(first - 1, count) : std::string();
}

bool call_begins(const std::string& call, const std::string& start) {
  return callsign_of(call).starts_with(start);
}

}  // namespace kv
