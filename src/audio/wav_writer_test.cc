#include "audio/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kv {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// A reader's view: a mono 16-bit 48 kHz PCM WAV whose sizes agree with the
// file, returning its samples; fails the test otherwise.
std::vector<int16_t> parse_wav(const fs::path& p) {
  const auto b = read_all(p);
  std::vector<int16_t> samples;
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return samples;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), 1);  // mono
  EXPECT_EQ(le32(b, 24), 48000u);
  EXPECT_EQ(le32(b, 28), 96000u);
  EXPECT_EQ(le16(b, 32), 2);
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
  for (size_t i = 44; i + 1 < b.size(); i += 2) samples.push_back(static_cast<int16_t>(le16(b, i)));
  return samples;
}

struct WavFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("wav_writer_test_" + std::to_string(::getpid()));
  fs::path path = dir / "session.wav";
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

// The file is a valid WAV holding exactly what was written after every
// block, not only once it is closed (a killed program leaves it so).
TEST_F(WavFixture, ValidAfterEveryBlock) {
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(path.string(), false, error)) << error;
  EXPECT_TRUE(parse_wav(path).empty());
  const float block1[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
  w.write(block1, 5);
  EXPECT_EQ(parse_wav(path), (std::vector<int16_t>{0, 16384, -16384, 32767, -32767}));
  const float block2[] = {3.0f, -7.0f, 0.25f};  // out of range: clipped
  w.write(block2, 3);
  EXPECT_EQ(parse_wav(path),
            (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767, 8192}));
}

TEST_F(WavFixture, OpeningWithoutAppendStartsTheFileOver) {
  { std::ofstream(path) << "an older file of some length"; }
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(path.string(), false, error));
  const float s[] = {0.5f};
  w.write(s, 1);
  EXPECT_EQ(parse_wav(path), std::vector<int16_t>{16384});
}

// A child program, and the parent after it, append to the recording.
TEST_F(WavFixture, AppendContinuesAfterWhatIsThere) {
  std::string error;
  const float a[] = {0.5f, 0.5f}, b[] = {-0.5f};
  WavWriter parent;
  ASSERT_TRUE(parent.open(path.string(), false, error));
  parent.write(a, 2);
  parent.release();
  {
    WavWriter child;
    ASSERT_TRUE(child.open(path.string(), true, error));
    child.write(b, 1);
  }
  parent.reacquire();
  parent.write(a, 1);
  EXPECT_FALSE(parent.failed());
  EXPECT_EQ(parse_wav(path), (std::vector<int16_t>{16384, 16384, -16384, 16384}));
}

// A writer killed between writing a block and updating the header leaves a
// header that lags the data, maybe half a sample: appending trusts the
// file's length, whole samples only.
TEST_F(WavFixture, AppendAfterAKilledWriterKeepsEveryWholeSample) {
  std::string error;
  {
    WavWriter w;
    ASSERT_TRUE(w.open(path.string(), false, error));
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const unsigned char data[] = {0x00, 0x40, 0x00, 0xC0, 0x12};  // 16384, -16384, half
    out.write(reinterpret_cast<const char*>(data), sizeof data);
  }
  WavWriter w;
  ASSERT_TRUE(w.open(path.string(), true, error));
  const float s[] = {0.25f};
  w.write(s, 1);
  EXPECT_EQ(parse_wav(path), (std::vector<int16_t>{16384, -16384, 8192}));
}

TEST_F(WavFixture, AppendToAMissingOrForeignFileStartsAfresh) {
  std::string error;
  const float s[] = {0.5f};
  {
    WavWriter w;
    ASSERT_TRUE(w.open(path.string(), true, error));  // missing
    w.write(s, 1);
  }
  EXPECT_EQ(parse_wav(path), std::vector<int16_t>{16384});
  { std::ofstream(path) << "RIFF but not ours, long enough to look like a header....."; }
  WavWriter w;
  ASSERT_TRUE(w.open(path.string(), true, error));
  w.write(s, 1);
  EXPECT_EQ(parse_wav(path), std::vector<int16_t>{16384});
}

TEST_F(WavFixture, UnwritablePathIsReported) {
  WavWriter w;
  std::string error;
  EXPECT_FALSE(w.open((dir / "no such dir" / "x.wav").string(), false, error));
  EXPECT_NE(error.find("x.wav"), std::string::npos);
  const float s[] = {0.5f};
  w.write(s, 1);  // harmless
}

}  // namespace
}  // namespace kv
