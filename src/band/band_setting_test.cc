/*
 * Checks parse_band_setting and band_seed by what they return and by the notices they append. A
 * table of inputs is compared with whole BandSetting values, so a field that changes without being
 * asked for fails its case too. The later tests look into the notice text: the item as the user
 * wrote it, the variable it came from and a bounded length.
 */
#include "band/band_setting.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Starts from the defaults with `on` set, because one readable item turns it on. A case that
// expects a plain BandSetting{} therefore also checks that `on` stayed false.
BandSetting with(void (*change)(BandSetting&)) {
  BandSetting s;
  s.on = true;
  change(s);
  return s;
}

struct ReadCase {
  const char* text;
  BandSetting expected;
  // Counts notices, not bad items: "noise,fading" has two bad items and expects 1.
  size_t notices;
};

// Each item sets its effect; the ones that cannot be read are left out, told
// in one notice, and the rest still counts.
TEST(BandSettingTest, ReadsItemsAndLeavesOutTheUnreadable) {
  // The limits are tried from just outside: 99 and 3001 for a width of 100..3000, 4 for qrn, 6 for
  // callers. One caller is written by leaving the item out, so "callers=1" is refused as well.
  const ReadCase cases[] = {
      {"", BandSetting{}, 0},
      {" , ,", BandSetting{}, 0},
      {"snr=6", with([](BandSetting& s) { s.snr_db = 6; }), 0},
      {"SNR=-3.5", with([](BandSetting& s) { s.snr_db = -3.5; }), 0},
      {"bw=250", with([](BandSetting& s) { s.bw_hz = 250; }), 0},
      {"qrn", with([](BandSetting& s) { s.qrn = 1; }), 0},
      {"qrn=3", with([](BandSetting& s) { s.qrn = 3; }), 0},
      {"qsb", with([](BandSetting& s) { s.qsb_s = kDefaultQsbSeconds; }), 0},
      {"qsb=12", with([](BandSetting& s) { s.qsb_s = 12; }), 0},
      {"flutter", with([](BandSetting& s) { s.flutter = true; }), 0},
      {"qrm", with([](BandSetting& s) { s.qrm = true; }), 0},
      {"callers=5", with([](BandSetting& s) { s.callers = 5; }), 0},
      {"snr=6,qrn,qsb,qrm,bw=500,callers=3", with([](BandSetting& s) {
         s.snr_db = 6;
         s.qrn = 1;
         s.qsb_s = kDefaultQsbSeconds;
         s.qrm = true;
         s.callers = 3;
       }),
       0},
      {"snr=4, snr=8", with([](BandSetting& s) { s.snr_db = 8; }), 0},
      {"bw=99", BandSetting{}, 1},
      {"bw=3001,snr=10", with([](BandSetting& s) { s.snr_db = 10; }), 1},
      {"qrn=4", BandSetting{}, 1},
      {"callers=1", BandSetting{}, 1},
      {"callers=6", BandSetting{}, 1},
      {"snr", BandSetting{}, 1},
      {"snr=abc,qrm", with([](BandSetting& s) { s.qrm = true; }), 1},
      {"snr=6dB", BandSetting{}, 1},
      {"qsb=0", BandSetting{}, 1},
      {"flutter=2", BandSetting{}, 1},
      {"noise,fading", BandSetting{}, 1},
  };
  for (const ReadCase& c : cases) {
    std::vector<std::string> notices;
    EXPECT_EQ(parse_band_setting(c.text, notices), c.expected) << c.text;
    EXPECT_EQ(notices.size(), c.notices) << c.text;
  }
}

TEST(BandSettingTest, TheNoticeNamesTheItemAsWritten) {
  std::vector<std::string> notices;
  parse_band_setting("snr=6, Bw=20 ,qrm", notices);
  // An ASSERT, since notices[0] below must not be read from an empty vector.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("KV_BAND"), std::string::npos);
  // The quotes are part of the search: the spaces around the item are gone, but its capital B is
  // kept although items match in any case.
  EXPECT_NE(notices[0].find("\"Bw=20\""), std::string::npos) << notices[0];
}

// One notice names every bad item, and however many there are it stays short.
TEST(BandSettingTest, OneNoticeNamesAllTheBadItems) {
  std::vector<std::string> notices;
  parse_band_setting("noise,qrm,fading", notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("\"noise\""), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("\"fading\""), std::string::npos) << notices[0];

  std::string many;
  // Makes bad0 to bad49999. With the run of x's after the readable qrm, that is 50,001 bad items.
  for (int i = 0; i < 50'000; ++i) many += "bad" + std::to_string(i) + ",";
  notices.clear();
  const BandSetting s = parse_band_setting(many + "qrm," + std::string(100'000, 'x'), notices);
  EXPECT_TRUE(s.qrm);
  ASSERT_EQ(notices.size(), 1u);
  // The last item alone has 100,000 characters, so the length of the items must be bounded as well
  // as their number.
  EXPECT_LT(notices[0].size(), 400u) << notices[0].substr(0, 400);
  EXPECT_NE(notices[0].find("\"bad0\""), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("50001"), std::string::npos) << notices[0];  // how many in all
}

TEST(BandSettingTest, AGivenSeedIsKept) {
  std::vector<std::string> notices;
  EXPECT_EQ(band_seed("12345", notices), 12345u);
  // This is 2^64 - 1, the largest value a uint64_t holds; the next number up is among the bad
  // seeds below.
  EXPECT_EQ(band_seed("18446744073709551615", notices), 18446744073709551615u);
  EXPECT_TRUE(notices.empty());
}

// A seed that is not a number is told, and one is drawn instead.
TEST(BandSettingTest, ABadSeedIsTold) {
  // The C library's strtoull would skip the space, wrap the minus sign and stop at the x, so these
  // cases demand digits alone.
  for (const std::string bad : {"abc", "-1", "12x", "18446744073709551616", " 7"}) {
    std::vector<std::string> notices;
    band_seed(bad.c_str(), notices);
    ASSERT_EQ(notices.size(), 1u) << bad;
    EXPECT_NE(notices[0].find("KV_BAND_SEED"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("\"" + bad + "\""), std::string::npos) << notices[0];
  }
  // Null and empty text both mean that no seed was given, which is not worth a notice.
  std::vector<std::string> notices;
  band_seed(nullptr, notices);
  band_seed("", notices);
  EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace kv
