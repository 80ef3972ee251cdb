/*
 * Checks parse_paddle_choice() from text to finished PaddleChoice: defaults, overrides, the
 * one-input rule and the wording of the refusals. Good values go through a helper that also
 * requires an empty error; bad ones sit in a table of value and reason. The parser opens nothing,
 * so the device paths need not exist.
 */
#include "paddle/paddle_choice.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A failed parse is noted with its text and the test goes on, comparing a default PaddleChoice.
PaddleChoice parsed(std::string_view text) {
  std::string error;
  PaddleChoice c = parse_paddle_choice(text, error);
  EXPECT_EQ(error, "") << text;
  return c;
}

TEST(PaddleChoice, UnsetIsNoKey) {
  EXPECT_EQ(parsed("").kind, PaddleChoice::Kind::none);
}

TEST(PaddleChoice, SerialDefaultsAndOptions) {
  PaddleChoice c = parsed("serial:/dev/ttyUSB0");
  EXPECT_EQ(c.kind, PaddleChoice::Kind::serial);
  EXPECT_EQ(c.path, "/dev/ttyUSB0");
  EXPECT_EQ(c.dit_line, StatusLine::cts);
  EXPECT_EQ(c.dah_line, StatusLine::dsr);
  EXPECT_EQ(c.mode, PaddleMode::iambic_b);
  EXPECT_EQ(c.weight, 50);
  EXPECT_EQ(c.debounce_ms, 2);

  // Each option differs from its default, so one that was read but not stored would show.
  c = parsed("serial:/dev/ttyUSB0,dit=dcd,dah=ri,mode=ultimatic,swap,weight=55,debounce=5");
  EXPECT_EQ(c.dit_line, StatusLine::dcd);
  EXPECT_EQ(c.dah_line, StatusLine::ri);
  EXPECT_EQ(c.mode, PaddleMode::ultimatic);
  EXPECT_TRUE(c.swap);
  EXPECT_EQ(c.weight, 55);
  EXPECT_EQ(c.debounce_ms, 5);
}

TEST(PaddleChoice, OneInputIsAStraightKey) {
  // No mode is named in these two, so the default iambic-b gives way to straight; naming it is
  // refused, as the last row of the table below shows.
  EXPECT_EQ(parsed("serial:/dev/ttyS0,dah=none").mode, PaddleMode::straight);
  EXPECT_EQ(parsed("evdev:/dev/input/event3,dit=KEY_SPACE,dah=none").mode, PaddleMode::straight);
  const PaddleChoice t = parsed("terminal,mode=straight");
  EXPECT_EQ(t.dit_key, "KEY_SPACE");
  EXPECT_EQ(t.dah_key, "");
}

TEST(PaddleChoice, EvdevAndTerminalKeys) {
  PaddleChoice c = parsed("evdev:/dev/input/by-id/usb-key-event-kbd,dit=KEY_Z,dah=KEY_X,mode=bug");
  EXPECT_EQ(c.kind, PaddleChoice::Kind::evdev);
  EXPECT_EQ(c.path, "/dev/input/by-id/usb-key-event-kbd");
  EXPECT_EQ(c.dit_key, "KEY_Z");
  EXPECT_EQ(c.dah_key, "KEY_X");
  EXPECT_EQ(c.mode, PaddleMode::bug);
  // No key is named and the mode is not straight, so the Ctrl pair stays.
  c = parsed("terminal,mode=iambic-a");
  EXPECT_EQ(c.kind, PaddleChoice::Kind::terminal);
  EXPECT_EQ(c.dit_key, "KEY_LEFTCTRL");
  EXPECT_EQ(c.dah_key, "KEY_RIGHTCTRL");
  EXPECT_EQ(c.mode, PaddleMode::iambic_a);
}

TEST(PaddleChoice, UnusableValuesNameTheirReason) {
  // Some rows pin the order of the checks: dit=none,dah=none must be reported as no input at all,
  // though the two are also equal.
  const struct {
    const char* value;
    const char* reason;
  } cases[] = {
      {"paddle", "se espera serial:PUERTO, evdev:DISPOSITIVO o terminal"},
      {"serial:", "falta el puerto serie"},
      {"evdev:", "falta el dispositivo"},
      {"serial:/dev/ttyS0,dit=rts", "opción desconocida \"dit=rts\""},
      {"serial:/dev/ttyS0,mode=iambic", "opción desconocida \"mode=iambic\""},
      {"serial:/dev/ttyS0,weight=95", "opción desconocida \"weight=95\""},
      {"serial:/dev/ttyS0,debounce=", "opción desconocida \"debounce=\""},
      {"serial:/dev/ttyS0,swap=1", "opción desconocida \"swap=1\""},
      {"serial:/dev/ttyS0,mode=\x1b[2J", "opción desconocida \"mode=?[2J\""},  // no terminal codes
      {"evdev:/dev/input/event0,dit=ctrl", "opción desconocida \"dit=ctrl\""},
      {"serial:/dev/ttyS0,dit=dsr", "el punto y la raya no pueden ir en la misma entrada"},
      {"serial:/dev/ttyS0,dit=none,dah=none", "no queda ninguna entrada para la llave"},
      {"serial:/dev/ttyS0,dah=none,mode=iambic-b", "el modo iambic-b necesita las dos paletas"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The kind matters too: most rows fail after serial or evdev was already set, and that must
    // not come back.
    EXPECT_EQ(parse_paddle_choice(c.value, error).kind, PaddleChoice::Kind::none) << c.value;
    EXPECT_EQ(error, c.reason) << c.value;
  }
}

}  // namespace
}  // namespace kv
