// Records samples to a WAV file: mono, 16 bit, 48 kHz. The header's sizes are
// brought up to date after every block, so the file is a valid WAV whenever
// and however the program ends.
#pragma once

#include <cstdint>
#include <string>

#include "audio/sample_sink.h"

namespace kv {

class WavWriter : public SampleSink {
 public:
  WavWriter() = default;
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Opens `path`. Without `append` the file is created or truncated; with it
  // the samples follow those already there (a file that is not a recording
  // of ours, or is missing, is started afresh). False with `error` set when
  // the file cannot be opened.
  bool open(const std::string& path, bool append, std::string& error);

  // Samples beyond -1..1 are clipped. After a write error nothing more is
  // written and failed() says why.
  void write(const float* samples, size_t count) override;

  // Closes the file; reacquire() opens it again to append.
  void release() override;
  void reacquire() override;

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  int64_t data_bytes() const { return data_bytes_; }

 private:
  bool write_header();
  void close();

  std::string path_;
  int fd_ = -1;
  int64_t data_bytes_ = 0;
  std::string error_;
};

}  // namespace kv
