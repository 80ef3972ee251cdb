/*
 * Finds the path of the copy history and reads and appends it through the files port.
 * append_session ties the two together: it reads the whole history, works out what must go before
 * the new line, and makes one append, so a failed read stops the write. An empty path means no
 * usable folder; read then succeeds with no text, while append fails with a message.
 */
#include "copy/history_store.h"

#include <cerrno>

#include "copy/copy_history.h"

namespace kv {

namespace {

// A history of years is a few hundred kilobytes; anything far larger is not one.
constexpr size_t kMaxHistoryBytes = 64u << 20;

}  // namespace

bool FileHistoryStore::read(std::string& text, std::string& error) {
  text.clear();
  if (file_.empty()) return true;
  FileContents got = files_.read_file(file_, kMaxHistoryBytes);
  std::string reason;
  switch (got.problem) {
    case FileResult::Problem::none:
      text = std::move(got.bytes);
      return true;
    // The port's missing result covers a dangling link too, so kind() is asked about the name
    // itself before this counts as an empty history.
    case FileResult::Problem::missing:
      // A link to nowhere is there under the name: no fresh start.
      if (files_.kind(file_) == Files::Kind::missing) return true;
      reason = "enlace simb\u00f3lico roto";
      break;
    case FileResult::Problem::not_a_file:
      reason = got.error == EISDIR ? "es una carpeta" : "no es un archivo";
      break;
    case FileResult::Problem::too_large:
      reason = "m\u00e1s de " + std::to_string(kMaxHistoryBytes >> 20) + " MB";
      break;
    case FileResult::Problem::failed:
      reason = got.error == ELOOP ? "enlaces simb\u00f3licos en bucle" : got.reason;
      break;
  }
  error = file_.string() + ": " + reason;
  return false;
}

bool FileHistoryStore::append(std::string_view text, std::string& error) {
  if (file_.empty()) {
    error = "no hay carpeta para el historial (HOME no definido)";
    return false;
  }
  const FileResult r = files_.append_file(file_, text);
  if (r.ok()) return true;
  error =
      file_.string() + ": " +
      (r.problem == FileResult::Problem::not_a_file ? std::string("no es un archivo") : r.reason);
  return false;
}

std::filesystem::path history_file(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
  // A relative value falls through to HOME, so the path never depends on the current folder.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "kv37" / "copia.csv";
}

bool append_session(HistoryStore& store, std::string_view line, std::string& error) {
  std::string old;
  if (!store.read(old, error)) return false;
  std::string text;
  // Both tests are needed: records without a header stay as they are, and a file with only the
  // header gets no second one. Text with neither, such as "abc", becomes "abc", header, line.
  if (parse_history(old).empty() && old.find(kHistoryHeader) == std::string::npos) {
    if (!old.empty() && old.back() != '\n') text += '\n';
    text += std::string(kHistoryHeader) + '\n';
  } else if (!old.empty() && old.back() != '\n') {
    text += '\n';
  }
  text += std::string(line) + '\n';
  return store.append(text, error);
}

}  // namespace kv
