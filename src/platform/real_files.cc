#include "platform/real_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kv {

namespace {

namespace fs = std::filesystem;

// The temporary file of the save in progress, for the stop handlers. The
// name is complete before `g_temp_set` says so; the handler only reads.
char g_temp_path[PATH_MAX];
std::atomic<bool> g_temp_set{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr auto failure = file_failure;
FileResult failed(int err) {
  return failure(FileResult::Problem::failed, err);
}

bool write_all(int fd, std::string_view data, int& err) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file a save must replace: symbolic links followed to their end, so the
// links stay and the file they name is updated. A dangling link names the
// file to create.
bool resolve_links(fs::path path, fs::path& out, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) {
      err = errno;
      return false;
    }
    const fs::path next(std::string(target, static_cast<size_t>(n)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  err = ELOOP;
  return false;
}

constexpr size_t kTempSuffix = 6;  // characters after "<name>."

bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The suffix of a temporary file of ours: six letters and digits, never six
// lower-case letters (that could be a word, "backup", named by the user).
bool temp_suffix(std::string_view s) {
  if (s.size() != kTempSuffix) return false;
  bool word = true;
  for (char c : s) {
    if (!ascii_alnum(c)) return false;
    word = word && c >= 'a' && c <= 'z';
  }
  return !word;
}

// A save killed outright (SIGKILL, a power cut) leaves its temporary file
// beside the target. Ours by their name; over a minute old, so no save under
// way in another process loses its file.
void remove_leftover_temps(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string base = target.filename().string() + ".";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() != base.size() + kTempSuffix || name.substr(0, base.size()) != base ||
        !temp_suffix(name.substr(base.size())))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_mtime > now - 60)
      continue;
    ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

// A name beside the target that nothing else uses; registered for the stop
// handlers before the file exists, so there is no moment when a temporary
// file exists unregistered.
int create_temp(const fs::path& target, int& err) {
  static unsigned counter = 0;
  const std::string base = target.string() + ".";
  if (base.size() + 7 > sizeof g_temp_path) {
    err = ENAMETOOLONG;
    return -1;
  }
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long v = static_cast<unsigned long>(now.tv_nsec) ^
                      (static_cast<unsigned long>(::getpid()) << 16) ^ (++counter * 2654435761u);
    std::string name = base;
    for (size_t i = 0; i < kTempSuffix; ++i, v /= 62) name += kChars[v % 62];
    if (!temp_suffix(std::string_view(name).substr(base.size()))) continue;
    g_temp_set.store(false);
    std::memcpy(g_temp_path, name.c_str(), name.size() + 1);
    g_temp_set.store(true);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    g_temp_set.store(false);
    if (errno != EEXIST) {
      err = errno;
      return -1;
    }
  }
  err = EEXIST;
  return -1;
}

// The new file is the old one's owner's and group's where this process may
// give it to them (root may; a user may give a group of theirs). Before the
// mode is set, which a change of owner may clear.
void keep_owner(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0 || now.st_gid == old.st_gid) return;
  // Not allowed the owner: the group alone, where it is one of ours.
  (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

void forget_temp() {
  g_temp_set.store(false);
}

void sync_folder(const fs::path& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

void remove_unfinished_save() {
  if (g_temp_set.load()) ::unlink(g_temp_path);
}

FileContents RealFiles::read_file(const fs::path& path, size_t max_bytes) {
  FileContents out;
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    static_cast<FileResult&>(out) =
        failure(errno == ENOENT || errno == ENOTDIR ? FileResult::Problem::missing
                                                    : FileResult::Problem::failed,
                errno);
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    static_cast<FileResult&>(out) = failure(FileResult::Problem::not_a_file, err);
    if (err == ENODEV) out.reason = "Not a regular file";
    return out;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    static_cast<FileResult&>(out) = failure(FileResult::Problem::too_large, EFBIG);
    return out;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out.bytes.reserve(static_cast<size_t>(st.st_size));
  char piece[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      out.bytes.clear();
      static_cast<FileResult&>(out) = failed(err);
      return out;
    }
    if (n == 0) break;
    if (out.bytes.size() + static_cast<size_t>(n) > max_bytes) {  // grew while read
      ::close(fd);
      out.bytes.clear();
      static_cast<FileResult&>(out) = failure(FileResult::Problem::too_large, EFBIG);
      return out;
    }
    out.bytes.append(piece, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

FileResult RealFiles::save_file(const fs::path& path, std::string_view bytes) {
  int err = 0;
  fs::path target;
  if (!resolve_links(path, target, err)) return failed(err);

  // Keep the old file's permissions; a new file gets the usual ones. A file
  // with no write permission was made read-only on purpose: even root, whom
  // the system lets write it, leaves it alone.
  mode_t mode = 0;
  struct stat old {};
  const bool have_old = ::stat(target.c_str(), &old) == 0;
  if (have_old) {
    if (!S_ISREG(old.st_mode)) return failed(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    if ((old.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return failed(EACCES);
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  const int fd = create_temp(target, err);
  if (fd < 0) return failed(err);
  const std::string temp = g_temp_path;
  if (write_all(fd, bytes, err)) {
    if (have_old) keep_owner(fd, old);
    if (::fchmod(fd, mode) != 0) {
      err = errno;
    } else {
      if (before_sync) before_sync(temp);
      if (::fsync(fd) != 0) err = errno;
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  forget_temp();
  if (err != 0) return failed(err);
  // The rename itself survives a power cut only once the folder is synced.
  sync_folder(target.parent_path());
  remove_leftover_temps(target);
  return {};
}

FileResult RealFiles::append_file(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return failed(ec.value());
  // Without O_NONBLOCK a FIFO under the name would block the open.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  // ENXIO: a FIFO that nobody reads.
  if (fd < 0 && errno == ENXIO) return file_failure(FileResult::Problem::not_a_file, EINVAL);
  if (fd < 0) return failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return file_failure(FileResult::Problem::not_a_file, EINVAL);
  }
  int err = 0;
  if (write_all(fd, bytes, err) && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err == 0 ? FileResult{} : failed(err);
}

Files::Kind RealFiles::kind(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A dangling link or an unreadable entry still exists under the name.
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 ? Kind::other : Kind::missing;
  }
  return S_ISREG(st.st_mode) ? Kind::regular : Kind::other;
}

std::vector<std::string> RealFiles::names_in(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  return names;
}

}  // namespace kv
