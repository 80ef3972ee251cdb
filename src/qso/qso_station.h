// The invented stations of one simulated contact and the data they share.
// Every text field that goes into a sentence starts with one blank, so the
// scripts join pieces without adding blanks.
#pragma once

#include <string>

namespace kv {

// How a station wants its QSL card: through the bureau, the "CBA", its QSL
// manager, or its post-office box.
enum class QslRoute { bureau, cba, manager, box };

// Language groups a station's prefix puts it in; they choose its names and
// the farewell words of the conversations.
struct LanguageGroups {
  bool asian_dx = false, japanese = false, russian = false, latin = false, middle_east = false,
       european = false, german = false, french = false, italian = false;
  bool operator==(const LanguageGroups&) const = default;
};

struct QsoStation {
  std::string call;  // " K1ABC", or with a portable stem " EA8/K1ABC"
  std::string qth;   // " BANGOR ME"
  std::string name;  // " JOHN" (form 4 may append " SAN")
  std::string rig, antenna, amplifier;
  int power_w = 0;
  int readability = 0, strength = 0;  // of the report this station gives its partner
  std::string report;                 // " 579": R, S and 9
  std::string remark;                 // " QRN", " FB SIG", ...
  std::string weather;                // " SUNNY"
  std::string temperature;            // "  23": the number as printed, after a blank
  std::string greeting;               // " GM", " GA/GE", ...
  std::string box, zip;               // " 123", " 4567"; filled for a QSL-by-box sentence
  float tone_hz = 0;                  // 0: not drawn
  int speed_wpm = 0;                  // 0: not drawn
  float dot_ticks = 0, dash_ticks = 0;
  LanguageGroups groups;
};

// One cycle's cast: station 1 calls CQ (or is the DX of a pile-up), station 2
// answers (or calls the DX).
struct QsoCast {
  QsoStation station1, station2;
  std::string manager1, manager2;  // " " + callsign of each station's QSL manager
  std::string yl_mark;             // " 88" when a woman's name was drawn
  bool japanese_contact = false;
  int portable_state = 0;     // 0 nobody portable, 1 station 1 is, 2 station 2 is too
  std::string repeat_prefix;  // " BK" once station 1 has asked for a detail again
  std::string qrs_thanks;     // " ES QRS" when station 1 asked station 2 to slow down
  std::string qrs_note;       // "/QRS" when station 2 asked station 1 to slow down
};

// The student's own station, as the simulated contacts use it.
namespace home {
inline constexpr const char* kCallsign = "Q0XYZ";
inline constexpr const char* kName = " BRUNO";
inline constexpr const char* kQth = " VERDA";
inline constexpr const char* kBox = " 8314";
inline constexpr const char* kZip = " 47000";
inline constexpr const char* kRig = " TS450S";
inline constexpr const char* kAntenna = " VEE";
inline constexpr const char* kAmplifier = " 30L1 4 TUBES 572B";
inline constexpr int kPowerW = 1000;
}  // namespace home

// True when the station's call ends with the home callsign (also when portable).
bool is_home(const QsoStation& station);

// A whole number as the screen prints it: a sign position (blank or "-") and
// the digits: " 5", " 1000".
std::string as_printed(int value);

// The callsign of a call field, without its leading blank.
std::string callsign_of(const std::string& call);

// `count` characters of the callsign of a call field from character `first`
// (counted from 1); shorter or empty past its end.
std::string callsign_part(const std::string& call, size_t first, size_t count);

// Whether the callsign of a call field begins with `start`.
bool call_begins(const std::string& call, const std::string& start);

}  // namespace kv
