#include "copy/history_store.h"

#include "copy/copy_history.h"

namespace kv {

namespace {

// A history of years is a few hundred kilobytes; anything far larger is not one.
constexpr size_t kMaxHistoryBytes = 64u << 20;

}  // namespace

std::string FileHistoryStore::read_all() {
  if (file_.empty()) return {};
  FileContents got = files_.read_file(file_, kMaxHistoryBytes);
  return got.ok() ? std::move(got.bytes) : std::string();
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
  const std::string old = store.read_all();
  std::string text;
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
