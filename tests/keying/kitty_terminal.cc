// For the paddle tests: a terminal between tmux and a program that speaks
// the progressive keyboard protocol (kitty's "CSI ... u" keys with their
// releases), as kitty, foot, WezTerm or Ghostty do. It runs the program on
// a pseudo-terminal of its own and copies the screen out to its own
// terminal; it answers "CSI ? u" and "CSI c"; while the program has the
// protocol pushed, the keys typed into it are sent as protocol keys, and
// the script SCRIPT (a FIFO) plays key presses and releases, a line at a
// time:
//   <ms after the previous line> <kitty key code>=<0|1> [...]
// With --no-protocol it is a terminal that does not speak it (it answers
// only "CSI c"). Each push and pop of the protocol's mode is logged to
// LOG as "PUSH" or "POP".
//   kv_kitty_terminal [--no-protocol] SCRIPT LOG PROGRAM [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void put(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void log_line(const char* path, const char* text) {
  FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", text);
  std::fclose(f);
}

// A typed byte as a protocol key, press and release.
std::string as_protocol(unsigned char c) {
  int code = c, shifted = -1, mods = 1;
  if (c == '\r' || c == '\n') code = 13;
  if (c == 0x7F) code = 127;
  if (c >= 'A' && c <= 'Z') {
    code = c - 'A' + 'a';
    shifted = c;
    mods = 2;
  }
  const std::string key = std::to_string(code) + (shifted > 0 ? ":" + std::to_string(shifted) : "");
  return "\x1b[" + key + ";" + std::to_string(mods) + "u\x1b[" + std::to_string(code) + ";" +
         std::to_string(mods) + ":3u";
}

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  const bool speaks = !(argc > a && std::strcmp(argv[a], "--no-protocol") == 0);
  if (!speaks) ++a;
  if (argc - a < 3) {
    std::fprintf(stderr, "usage: kv_kitty_terminal [--no-protocol] SCRIPT LOG PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* script_path = argv[a];
  const char* log = argv[a + 1];
  winsize ws{};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &ws);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, ws.ws_row > 0 ? &ws : nullptr);
  if (child < 0) return 1;
  if (child == 0) {
    execvp(argv[a + 2], argv + a + 2);
    _exit(127);
  }
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int script = open(script_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  bool on = false;  // the program has the protocol pushed
  std::string tail, pending_lines;
  int64_t next_at = -1, last_at = 0;
  std::string next_line;
  char buf[65536];
  for (;;) {
    // The next scripted line, once its time comes.
    if (next_at < 0) {
      const size_t nl = pending_lines.find('\n');
      if (nl != std::string::npos) {
        next_line = pending_lines.substr(0, nl);
        pending_lines.erase(0, nl + 1);
        const int64_t now = now_ns();
        const int64_t base = last_at > 0 && now - last_at < 1'000'000'000 ? last_at : now;
        next_at = base + static_cast<int64_t>(std::atof(next_line.c_str()) * 1e6);
      }
    }
    int timeout = -1;
    if (next_at >= 0)
      timeout = static_cast<int>(std::max<int64_t>(0, (next_at - now_ns()) / 1'000'000));
    pollfd p[3] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {script, POLLIN, 0}};
    poll(p, script >= 0 ? 3 : 2, timeout);
    if (next_at >= 0 && now_ns() >= next_at) {
      // Sleep the last fraction of a millisecond: the event goes at its time.
      const timespec ts{static_cast<time_t>(next_at / 1'000'000'000),
                        static_cast<long>(next_at % 1'000'000'000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
      std::string out;
      for (size_t sp = next_line.find(' '); sp != std::string::npos;
           sp = next_line.find(' ', sp + 1)) {
        int code = 0, down = 0;
        if (std::sscanf(next_line.c_str() + sp + 1, "%d=%d", &code, &down) != 2) continue;
        const bool ctrl = code == 57442 || code == 57448;
        out += down ? "\x1b[" + std::to_string(code) + ";" + (ctrl ? "5" : "1") + "u"
                    : "\x1b[" + std::to_string(code) + ";1:3u";
      }
      if (on) put(master, out);
      last_at = next_at;
      next_at = -1;
      continue;
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      const std::string chunk(buf, static_cast<size_t>(n));
      put(STDOUT_FILENO, chunk);
      const std::string seen = tail + chunk;
      for (size_t i = 0; (i = seen.find("\x1b[", i)) != std::string::npos; ++i) {
        if (i + 2 < tail.size()) continue;  // looked at with the chunk before
        if (seen.compare(i, 6, "\x1b[>15u") == 0 && speaks) {
          on = true;
          log_line(log, "PUSH");
        } else if (seen.compare(i, 4, "\x1b[<u") == 0 && speaks) {
          on = false;
          log_line(log, "POP");
        } else if (seen.compare(i, 4, "\x1b[?u") == 0 && speaks) {
          put(master, on ? "\x1b[?15u" : "\x1b[?0u");
        } else if (seen.compare(i, 3, "\x1b[c") == 0) {
          put(master, "\x1b[?62;22c");
        }
      }
      tail = seen.size() > 8 ? seen.substr(seen.size() - 8) : seen;
    }
    if (p[1].revents & POLLIN) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      std::string out;
      if (on && n == 1 && buf[0] == 0x1B) {
        out = "\x1b[27u\x1b[27;1:3u";
      } else if (on && buf[0] != 0x1B) {
        for (ssize_t i = 0; i < n; ++i) out += as_protocol(static_cast<unsigned char>(buf[i]));
      } else {
        out.assign(buf, static_cast<size_t>(n));
      }
      put(master, out);
    }
    if (script >= 0 && (p[2].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(script, buf, sizeof buf);
      if (n > 0) pending_lines.append(buf, static_cast<size_t>(n));
      if (n == 0) {  // the writer is gone: the script is over
        close(script);
        script = -1;
      }
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
