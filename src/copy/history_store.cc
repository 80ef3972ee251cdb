#include "copy/history_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "copy/copy_history.h"

namespace kv {

namespace {

// A FIFO or a device in the history's place would block a read or a write.
bool regular_or_missing(const std::filesystem::path& p) {
  std::error_code ec;
  const auto st = std::filesystem::status(p, ec);
  return st.type() == std::filesystem::file_type::regular ||
         st.type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string FileHistoryStore::read_all() {
  if (!regular_or_missing(file_)) return {};
  std::ifstream in(file_, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileHistoryStore::append(std::string_view text, std::string& error) {
  if (file_.empty()) {
    error = "no hay carpeta para el historial (HOME no definido)";
    return false;
  }
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) {
    error = file_.parent_path().string() + ": " + ec.message();
    return false;
  }
  if (!regular_or_missing(file_)) {
    error = file_.string() + ": no es un archivo";
    return false;
  }
  std::ofstream out(file_, std::ios::binary | std::ios::app);
  if (!out) {
    error = file_.string() + ": " + std::strerror(errno);
    return false;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    error = file_.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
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
