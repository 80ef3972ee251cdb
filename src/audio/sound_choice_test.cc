/*
 * Checks the parsing through a table of settings, each result compared whole by kind and text, and
 * the name matching through single examples.
 */
#include "audio/sound_choice.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using Kind = SoundChoice::Kind;

struct ChoiceCase {
  const char* setting;
  SoundChoice want;
};

class ParseSoundChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ParseSoundChoice, Table) {
  // The setting is printed on failure, as the generated test names carry only an index.
  EXPECT_EQ(parse_sound_choice(GetParam().setting), GetParam().want) << GetParam().setting;
}

// "None", "Pulse", "pulseaudio" and "wave" pin down that only the exact lower-case keywords and
// the "wav:" prefix are special.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSoundChoice,
    ::testing::Values(
        ChoiceCase{"", {Kind::kDefaultDevice, ""}}, ChoiceCase{"none", {Kind::kSilent, ""}},
        ChoiceCase{"wav:/tmp/a b.wav", {Kind::kWav, "/tmp/a b.wav"}},
        ChoiceCase{"wav:rel.wav", {Kind::kWav, "rel.wav"}}, ChoiceCase{"wav:", {Kind::kSilent, ""}},
        ChoiceCase{"USB Audio", {Kind::kNamedDevice, "USB Audio"}},
        ChoiceCase{"None", {Kind::kNamedDevice, "None"}}, ChoiceCase{"pulse", {Kind::kPulse, ""}},
        ChoiceCase{"portaudio", {Kind::kPortAudio, ""}},
        ChoiceCase{"Pulse", {Kind::kNamedDevice, "Pulse"}},
        ChoiceCase{"pulseaudio", {Kind::kNamedDevice, "pulseaudio"}},
        ChoiceCase{"wave", {Kind::kNamedDevice, "wave"}}));

TEST(DeviceNameMatches, PartOfTheNameIgnoringCase) {
  EXPECT_TRUE(device_name_matches("USB Audio CODEC: - (hw:1,0)", "usb audio"));
  EXPECT_TRUE(device_name_matches("pulse", "pulse"));
  EXPECT_FALSE(device_name_matches("default", "pulse"));
  // Containment goes one way: a device name that is merely part of the wanted text does not match.
  EXPECT_FALSE(device_name_matches("hw", "hw:1"));
}

}  // namespace
}  // namespace kv
