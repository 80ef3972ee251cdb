/*
 * Turns the settings record into the 35-line file and back. Loading reads the bytes, splits them
 * into lines, checks the count and only then fills the record by line number. Saving builds the
 * whole text in memory before handing it to Files. Both directions depend on the same line order
 * and the same choice of item, whole line or number for each line, so a change to one must be
 * matched in the other. Failures leave as StopError, whose first line is a short message and whose
 * later lines, where present, give details.
 */
#include "core/settings_file.h"

#include <cerrno>
#include <system_error>

#include "core/number_reading.h"
#include "platform/console.h"
#include "platform/number_format.h"

namespace kv {

namespace {

// Far more than any real settings file holds (memories of a megabyte each
// still load); a larger file reads as a short one instead of filling memory.
constexpr size_t kMaxFileBytes = 64 << 20;
constexpr int kLines = 35;

std::string missing_file_message(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code form does not throw on a file system error, so a folder that cannot be resolved
  // is shown as given and the caller's StopError still goes out.
  std::filesystem::path where = std::filesystem::weakly_canonical(folder, ec);
  if (ec || where.empty()) where = folder;
  return "File not found\n"
         "Falta el archivo de parametros Q0XYZ???.005 (los ??? son tres bytes 0xFF) en " +
         where.string() + "\nPara crearlo con los valores de entrega, en esa carpeta: kv37 --init";
}

// Something that is no file (a folder, a FIFO, a device) stands under the name.
std::string not_a_file_message(const std::filesystem::path& folder, const std::string& reason) {
  std::error_code ec;
  std::filesystem::path where = std::filesystem::weakly_canonical(folder, ec);
  if (ec || where.empty()) where = folder;
  return "File not found\n"
         "El nombre del archivo de parametros Q0XYZ???.005 existe en " +
         where.string() + " pero no es un archivo (" + reason +
         "): quitelo o cambielo de nombre y ponga alli el archivo.";
}

// The file's lines; CR LF, LF and a lone CR each end a line.
std::vector<std::string> split_lines(const std::string& data) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes seen since the last line end
  // Stops once 35 lines are held, so whatever follows them is not split. "A\r\n\nB" gives the
  // three lines "A", "" and "B".
  for (size_t i = 0; i < data.size() && lines.size() < kLines; ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      // Takes the LF together with its CR; otherwise each CR LF would add an empty line and shift
      // all the later ones.
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  // Text after the last line end counts as a line, but a final line end adds no empty one.
  if (open && lines.size() < kLines) lines.push_back(std::move(line));
  return lines;
}

// Reads one comma-separated item and drops the rest of the line. Leading spaces are skipped and
// trailing ones kept. A quoted item runs to the next quote, or to the line end if there is none:
// "V1,0" without quotes gives V1, while a quoted "A, B" gives A, B.
std::string read_item(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '"') {
    size_t end = line.find('"', i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  size_t comma = line.find(',', i);
  return line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
}

// plain_number puts blanks around the digits, as in " 800 ", and leading_number accepts them on
// the way back.
void put_number(std::string& out, float v) {
  out += plain_number(v) + "\r\n";
}
// The text must hold no CR or LF, because split_lines would make two lines of it and shift those
// that follow.
void put_text(std::string& out, const std::string& t) {
  out += t + "\r\n";
}
// An item that would not read back as it stands (a comma, leading blanks, a
// leading quote: only a quoted item in the file gives one) goes in quotes.
void put_item(std::string& out, const std::string& t) {
  // A, B would read back as A, so it is quoted. A text with a quote inside is left bare, since
  // that quote would end the quoted item early. What read_item returns does not need quoting and
  // hold a quote at the same time.
  if (read_item(t) != t && t.find('"') == std::string::npos) {
    put_text(out, '"' + t + '"');
  } else {
    put_text(out, t);
  }
}

// Picks the first line from the errno value, with quota and file size limits counted as a full
// disk and unlisted errors as a device error. It does not return, so save_settings needs nothing
// after the call.
[[noreturn]] void fail_save(const FileResult& result, const std::filesystem::path& path) {
  std::string first;
  switch (result.error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      first = "Disk full";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      first = "Permission denied";
      break;
    case ENOENT:
    case ENOTDIR:
      first = "Path not found";
      break;
    default:
      first = "Device I/O error";
  }
  throw StopError(first + "\nNo se pudo grabar " + path.string() + ": " + result.reason +
                  " (el archivo anterior queda intacto)");
}

}  // namespace

const std::string& settings_file_name() {
  // The dot after the last \xFF also ends the escape: a hex digit placed there would be taken as
  // part of it.
  static const std::string name = "Q0XYZ\xFF\xFF\xFF.005";
  return name;
}

PracticeSettings load_settings(Files& files, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / settings_file_name();
  FileContents file = files.read_file(path, kMaxFileBytes);
  // These two problems are tested before the general check because they have messages of their
  // own.
  if (file.problem == FileResult::Problem::missing) throw StopError(missing_file_message(folder));
  if (file.problem == FileResult::Problem::not_a_file)
    throw StopError(not_a_file_message(folder, file.reason));
  // too_large is let through on purpose, to end at the line count check below.
  if (!file.ok() && file.problem != FileResult::Problem::too_large)
    throw StopError("Path/File access error\nNo se puede leer " + path.string() + ": " +
                    file.reason);
  // A file too large to be a settings file reads as a short one.
  const std::string& data = file.bytes;

  const std::vector<std::string> lines = split_lines(data);
  // Must come before any indexing, since the last memory reads lines[34].
  if (lines.size() < kLines) throw StopError("Input past end of file");

  PracticeSettings s;
  for (int n = 1; n <= 12; ++n) {
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    const size_t i = static_cast<size_t>(n - 1);
    if (n == 2 || n == 7 || n == 11) {
      s.reserved_text[i] = read_item(line);
    } else if (reserved_is_text(n)) {
      s.reserved_text[i] = line;
    } else {
      s.reserved_number[i] = leading_number(line);
    }
  }
  // Takes the line number counted from 1, so num(13) reads lines[12]. A line without a number
  // gives 0 and does not disturb its neighbours.
  auto num = [&](int n) { return leading_number(lines[static_cast<size_t>(n - 1)]); };
  s.tone_hz = num(13);
  s.char_pause = num(14);
  s.word_pause = num(15);
  s.dot_ticks = num(16);
  s.dash_ticks = num(17);
  s.silent_hz = num(18);
  s.series_group = read_item(lines[18]);
  s.pileup_min_speed = num(20);
  s.pileup_max_speed = num(21);
  s.vary_speed = num(22);
  s.listen_mode = num(23);
  s.vary_tone = num(24);
  s.pileup_low_hz = num(25);
  s.pileup_high_hz = num(26);
  s.page_pause = num(27);
  for (size_t m = 0; m < 8; ++m) s.memories[m] = lines[27 + m];
  return s;
}

// Numbers go out in the digits plain_number gives, so a computed value may come back slightly
// rounded: 20.95 / 12 is written as 1.745833.
std::string settings_file_text(const PracticeSettings& s) {
  std::string out;
  for (int n = 1; n <= 12; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    if (n == 2 || n == 7 || n == 11) {
      put_item(out, s.reserved_text[i]);
    } else if (reserved_is_text(n)) {
      put_text(out, s.reserved_text[i]);
    } else {
      put_number(out, s.reserved_number[i]);
    }
  }
  for (float v : {s.tone_hz, s.char_pause, s.word_pause, s.dot_ticks, s.dash_ticks, s.silent_hz})
    put_number(out, v);
  put_item(out, s.series_group);
  for (float v : {s.pileup_min_speed, s.pileup_max_speed, s.vary_speed, s.listen_mode, s.vary_tone,
                  s.pileup_low_hz, s.pileup_high_hz, s.page_pause})
    put_number(out, v);
  for (const std::string& m : s.memories) put_text(out, m);
  return out;
}

void save_settings(Files& files, const PracticeSettings& settings,
                   const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / settings_file_name();
  const FileResult saved = files.save_file(path, settings_file_text(settings));
  if (!saved.ok()) fail_save(saved, path);
}

}  // namespace kv
