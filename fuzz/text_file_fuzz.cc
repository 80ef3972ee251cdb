// Text files to send under any bytes: read from disk they give the lines of
// their CP437 text, each ended by CR LF, LF or a lone CR.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_folder.h"
#include "platform/cp437.h"
#include "transmit/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = kv::text_lines(bytes);

  // The lines and their ends are the whole converted text, in order.
  const std::string text = kv::text_to_cp437(bytes);
  size_t at = 0;
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (text.compare(at, line.size(), line) != 0) __builtin_trap();
    at += line.size();
    if (text.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else if (at < text.size()) {
      if (text[at] != '\n' && text[at] != '\r') __builtin_trap();
      ++at;
    }
  }
  if (at != text.size()) __builtin_trap();

  auto& folder = kv::fuzzing::FuzzFolder::get();
  folder.write("CQ.TXT", bytes);
  const std::optional<std::vector<std::string>> read =
      kv::read_text_file(folder.files, folder.path(), "cq.txt");
  // A file whose bytes hold no text still reads as one empty line.
  const std::vector<std::string> expected = lines.empty() ? std::vector<std::string>{""} : lines;
  if (size == 0 ? read.has_value() : read != expected) __builtin_trap();
  return 0;
}
