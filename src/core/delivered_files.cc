/*
 * Finds the folder of delivered files and copies the settings file from it into the user's folder.
 * The copy goes in steps that each can stop it: the name must be free, the source is read whole
 * into memory, and only then is the target created. A source that cannot be read therefore leaves
 * no target behind.
 */
#include "core/delivered_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/settings_file.h"

namespace kv {

namespace {

// The 0xFF bytes would reach the terminal as garbage.
constexpr char kShownName[] = "Q0XYZ???.005 (los ??? son tres bytes 0xFF)";

// Makes a path such as "." absolute for the messages, also when its last parts do not exist; on an
// error the path is shown as given.
std::filesystem::path shown(const std::filesystem::path& folder) {
  std::error_code ec;
  auto where = std::filesystem::weakly_canonical(folder, ec);
  return ec || where.empty() ? folder : where;
}

// Asks for a regular file first, as a directory can be opened on Linux and would fail only when
// read. A failed open leaves the stream in a state that gives false.
bool read_whole(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

// O_EXCL: a file that appears meanwhile is not replaced either.
int write_new(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  // write() may take only part of the bytes, so each round goes on from done; an interrupted call
  // is repeated.
  while (done < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  // The first error is the one kept, since close() and unlink() may change errno.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // Reached only after O_EXCL succeeded, so the file removed is the one created here.
  if (error != 0) ::unlink(path.c_str());
  return error;
}

}  // namespace

std::filesystem::path delivered_folder(const std::filesystem::path& executable_folder) {
  if (executable_folder.empty()) return {};
  return executable_folder.parent_path() / "share" / "kv37";
}

int init_settings_file(const std::filesystem::path& folder, const std::filesystem::path& delivered,
                       std::ostream& out, std::ostream& err) {
  const auto target = folder / settings_file_name();
  std::error_code ec;
  // symlink_status does not follow links, so a link that leads nowhere also counts as a name in
  // use.
  if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found) {
    err << "kv37: ya hay un archivo de parametros " << kShownName << " en "
        << shown(folder).string() << "; no se cambia.\n";
    return 1;
  }
  const auto source = delivered / kDeliveredSettings;
  std::string bytes;
  if (!read_whole(source, bytes)) {
    err << "kv37: no se puede leer el archivo de parametros de entrega " << source.string() << "\n";
    return 1;
  }
  if (int error = write_new(target, bytes); error != 0) {
    err << "kv37: no se pudo crear " << kShownName << " en " << shown(folder).string() << ": "
        << std::strerror(error) << "\n";
    return 1;
  }
  out << "Copiado " << source.string() << "\n"
      << "en " << shown(folder).string() << " como " << kShownName << ".\n"
      << "Ya puede iniciar kv37 en esta carpeta.\n";
  return 0;
}

}  // namespace kv
