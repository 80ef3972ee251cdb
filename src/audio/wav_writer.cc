/*
 * Turns float samples into 16-bit PCM behind a 44-byte header. The count of data bytes gives both
 * the offset of the next block and the sizes in the header, so it moves only once a block is fully
 * on disk. Every write names its own offset, which lets the header be rewritten at 0 without
 * disturbing the append point. The first error stored stops later blocks until a new open clears
 * it.
 */
#include "audio/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/tone_schedule.h"
#include "platform/notice_lines.h"

namespace kv {

namespace {

constexpr int64_t kHeaderBytes = 44;
// The RIFF size field is 32 bits: stop short of it rather than wrap.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFLL - 36 - 1;

// Bytes are stored low first, as RIFF requires, whatever the host's byte order.
void put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

void make_header(unsigned char* h, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 1);  // mono
  put32(h + 24, static_cast<uint32_t>(kSampleHz));
  put32(h + 28, static_cast<uint32_t>(kSampleHz * 2));
  put16(h + 32, 2);   // bytes per frame
  put16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes);
}

// A short write is not an error: the loop goes on from the first unwritten byte, and a call
// interrupted by a signal is retried.
bool full_pwrite(int fd, const void* data, size_t n, off_t at) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

}  // namespace

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::string& path, bool append, std::string& error) {
  close();
  path_ = path;
  error_.clear();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0644);
  if (fd_ < 0) {
    error = notice_quote(path) + ": " + std::strerror(errno);
    return false;
  }
  data_bytes_ = 0;
  if (append) {
    // Only a header exactly like ours is continued; anything else starts over.
    unsigned char have[kHeaderBytes] = {}, want[kHeaderBytes];
    make_header(want, 0);
    struct stat st {};
    // The comparison skips bytes 4 to 7 and 40 to 43, the two size fields, since they vary with
    // the recording's length.
    const bool ours = ::fstat(fd_, &st) == 0 && st.st_size >= kHeaderBytes &&
                      ::pread(fd_, have, kHeaderBytes, 0) == kHeaderBytes &&
                      std::memcmp(have, want, 4) == 0 && std::memcmp(have + 8, want + 8, 32) == 0;
    // The file's length, not the header, tells how much a program that was
    // killed mid-block wrote; an odd last byte is half a sample.
    if (ours)
      data_bytes_ = std::min<int64_t>((st.st_size - kHeaderBytes) & ~int64_t{1}, kMaxDataBytes);
    // Cuts off half a sample or foreign content: a 49-byte recording keeps 4 data bytes and
    // shrinks to 48, while a foreign file keeps just 44 bytes, overwritten by the header below.
    if (::ftruncate(fd_, kHeaderBytes + data_bytes_) != 0) {
      error = notice_quote(path) + ": " + std::strerror(errno);
      close();
      return false;
    }
  }
  if (!write_header()) {
    error = error_;
    close();
    return false;
  }
  return true;
}

bool WavWriter::write_header() {
  unsigned char h[kHeaderBytes];
  make_header(h, static_cast<uint32_t>(data_bytes_));
  if (!full_pwrite(fd_, h, sizeof h, 0)) {
    error_ = notice_quote(path_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void WavWriter::write(const float* samples, size_t count) {
  if (fd_ < 0 || failed() || count == 0) return;
  // At the size limit the excess samples are dropped without setting an error.
  const auto room = static_cast<size_t>((kMaxDataBytes - data_bytes_) / 2);
  count = std::min(count, room);
  if (count == 0) return;
  std::vector<unsigned char> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const float x = std::clamp(samples[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both extremes within int16_t: -1 becomes -32767, not -32768.
    const auto v = static_cast<int16_t>(std::lrint(x * 32767.0f));
    put16(&bytes[2 * i], static_cast<uint16_t>(v));
  }
  if (!full_pwrite(fd_, bytes.data(), bytes.size(),
                   static_cast<off_t>(kHeaderBytes + data_bytes_))) {
    error_ = notice_quote(path_) + ": " + std::strerror(errno);
    return;
  }
  data_bytes_ += static_cast<int64_t>(bytes.size());
  // Written after the data, so the header never claims samples that are not there yet.
  write_header();
}

void WavWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void WavWriter::release() {
  close();
}

// Reopening takes the length from the file again, so samples another writer appended since
// release() are kept.
void WavWriter::reacquire() {
  if (path_.empty() || failed()) return;
  std::string error;
  if (!open(path_, true, error)) error_ = error;
}

}  // namespace kv
