/*
 * Checks parse_key_choice from both sides: settings that must give an exact KeyChoice with no
 * error, and settings that must give the default choice with a reason. The builders make the
 * expected values for the table of usable settings, while the refused ones are looped over inside
 * their tests. Further tests pin the wording of the reasons, since the user reads them, and bound
 * their length.
 */
#include "keying/key_choice.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using Kind = KeyChoice::Kind;

// The default lead and tail repeat those of KeyChoice, so a case that names neither option still
// compares equal; change them together.
KeyChoice serial(std::string path, ModemLine key, ModemLine ptt, int lead = 20, int tail = -1) {
  KeyChoice c;
  c.kind = Kind::kSerial;
  c.path = std::move(path);
  c.key_line = key;
  c.ptt_line = ptt;
  c.ptt_lead_ms = lead;
  c.ptt_tail_ms = tail;
  return c;
}

KeyChoice rigctld(std::string host, int port) {
  KeyChoice c;
  c.kind = Kind::kRigctld;
  c.host = std::move(host);
  c.port = port;
  return c;
}

// A `baud` of 0 is what the parser leaves when the option is not given.
KeyChoice hamlib(int model, std::string path, int baud) {
  KeyChoice c;
  c.kind = Kind::kHamlib;
  c.model = model;
  c.path = std::move(path);
  c.baud = baud;
  return c;
}

struct Case {
  const char* setting;
  KeyChoice want;
};

class UsableKeyChoice : public ::testing::TestWithParam<Case> {};

TEST_P(UsableKeyChoice, Table) {
  std::string error;
  // The comparison covers every field, so a value left in a field of another kind fails too.
  EXPECT_EQ(parse_key_choice(GetParam().setting, error), GetParam().want) << GetParam().setting;
  EXPECT_EQ(error, "") << GetParam().setting;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsableKeyChoice,
    ::testing::Values(
        Case{"", KeyChoice{}}, Case{"none", KeyChoice{}},
        Case{"serial:/dev/ttyUSB0", serial("/dev/ttyUSB0", ModemLine::kDtr, ModemLine::kNone)},
        Case{"serial:/dev/ttyUSB0,key=rts",
             serial("/dev/ttyUSB0", ModemLine::kRts, ModemLine::kNone)},
        Case{"serial:/dev/ttyS0,ptt=rts", serial("/dev/ttyS0", ModemLine::kDtr, ModemLine::kRts)},
        Case{"serial:/dev/ttyS0,key=rts,ptt=dtr",
             serial("/dev/ttyS0", ModemLine::kRts, ModemLine::kDtr)},
        Case{"serial:/dev/ttyS0,ptt=rts,ptt_lead_ms=50,ptt_tail_ms=300",
             serial("/dev/ttyS0", ModemLine::kDtr, ModemLine::kRts, 50, 300)},
        Case{"rigctld:localhost:4532", rigctld("localhost", 4532)},
        Case{"rigctld:::1:4532", rigctld("::1", 4532)},
        Case{"hamlib:1:/dev/null", hamlib(1, "/dev/null", 0)},
        Case{"hamlib:3073:/dev/ttyUSB0,baud=19200", hamlib(3073, "/dev/ttyUSB0", 19200)}));

// Every refused value says what is wrong; the choice falls back to no keying.
TEST(RefusedKeyChoice, GivesAReasonAndNoKeying) {
  // Among these, "ptt=dtr" collides with the default key line, "rigctld::4532" has an empty host,
  // and "Serial:" shows that the prefix is case-sensitive.
  for (const char* bad :
       {"serial:", "serial:/dev/ttyS0,key=cts", "serial:/dev/ttyS0,ptt=dtr", "serial:/x,speed=9",
        "serial:/x,ptt_lead_ms=-1", "rigctld:host", "rigctld:host:0", "rigctld::4532",
        "rigctld:host:99999", "hamlib:x:/dev/ttyS0", "hamlib:1:", "hamlib:1:/dev/x,baud=fast",
        "hamlib:1", "Serial:/dev/ttyS0", "dtr"}) {
    std::string error;
    // Comparing with a whole default KeyChoice catches partial results: "hamlib:1:" has its model
    // stored before the empty path is found.
    EXPECT_EQ(parse_key_choice(bad, error), KeyChoice{}) << bad;
    EXPECT_NE(error, "") << bad;
  }
}

// A number out of its option's range (or no number at all) names the option
// and its range, not an unknown option.
TEST(RefusedKeyChoice, OutOfRangeNamesTheOptionAndItsRange) {
  struct Bad {
    const char* setting;
    const char* reason;
  };
  for (const Bad& b : {
           // Covers three ways to miss the range: below it, too large even for 64 bits, and no
           // digits at all.
           Bad{"serial:/x,ptt_lead_ms=-1", "ptt_lead_ms va de 0 a 1000"},
           Bad{"serial:/x,ptt_lead_ms=99999999999999999999", "ptt_lead_ms va de 0 a 1000"},
           Bad{"serial:/x,ptt_lead_ms=", "ptt_lead_ms va de 0 a 1000"},
           Bad{"serial:/x,ptt_tail_ms=10001", "ptt_tail_ms va de 0 a 10000"},
           Bad{"serial:/x,key=cts", "key es dtr o rts"},
           Bad{"hamlib:1:/dev/x,baud=0", "baud va de 1 a 10000000"},
           Bad{"hamlib:1:/dev/x,baud=fast", "baud va de 1 a 10000000"},
           Bad{"hamlib:0:/dev/x", "el modelo de Hamlib va de 1 a 1000000"},
           Bad{"rigctld:host:99999", "el puerto de rigctld va de 1 a 65535"},
       }) {
    std::string error;
    EXPECT_EQ(parse_key_choice(b.setting, error), KeyChoice{}) << b.setting;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.setting << ": " << error;
    // "desconocida" is the word the parser uses for an option it does not know, so it must not
    // turn up for a known option with a bad value.
    EXPECT_EQ(error.find("desconocida"), std::string::npos) << b.setting << ": " << error;
  }
}

TEST(RefusedKeyChoice, UnknownOptionIsToldAsSuch) {
  std::string error;
  parse_key_choice("serial:/x,speed=9", error);
  // The quote holds the whole option with its value, not just the name.
  EXPECT_EQ(error, "opción desconocida \"speed=9\"");
}

// A huge value is quoted a line at most.
TEST(RefusedKeyChoice, QuotesAtMostALineOfTheValue) {
  std::string error;
  // The fixed part of this message takes some 45 bytes, so the 100,000 digits must be cut to fewer
  // than about 115 for the limit to hold.
  parse_key_choice("serial:/x,ptt_lead_ms=" + std::string(100'000, '9'), error);
  EXPECT_LT(error.size(), 160u) << error;
}

}  // namespace
}  // namespace kv
