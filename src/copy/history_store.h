// Where the copy history is kept: read whole, appended a line at a time. The
// file store works on one file through the files port; the memory one serves
// the tests of what is appended.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace kv {

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // The whole history into `text`, "" when there is none yet. False, with
  // `error` set to a message for the user naming the file, when a history is
  // there but cannot be read (a folder, a broken link, too large...).
  virtual bool read(std::string& text, std::string& error) = 0;
  // The whole history; "" when there is none or it cannot be read.
  std::string read_all() {
    std::string text, error;
    return read(text, error) ? text : std::string();
  }
  // Appends `text` as it is, making folders as needed. False, with `error`
  // set to a message for the user, when it could not be written.
  virtual bool append(std::string_view text, std::string& error) = 0;
};

class FileHistoryStore : public HistoryStore {
 public:
  FileHistoryStore(Files& files, std::filesystem::path file)
      : files_(files), file_(std::move(file)) {}
  bool read(std::string& text, std::string& error) override;
  bool append(std::string_view text, std::string& error) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  Files& files_;
  std::filesystem::path file_;
};

// $XDG_DATA_HOME/kv37/copia.csv, or $HOME/.local/share/kv37/copia.csv when
// XDG_DATA_HOME is unset, empty or not absolute; "" when neither is usable.
// Either argument may be null.
std::filesystem::path history_file(const char* xdg_data_home, const char* home);

// Appends one session line, with the header first when the history is empty
// and a line end first when the last line was left without one. A history
// that cannot be read is not written either: false, with `error` set.
bool append_session(HistoryStore& store, std::string_view line, std::string& error);

}  // namespace kv
