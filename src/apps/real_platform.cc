#include "apps/real_platform.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "audio/real_audio.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/real_files.h"
#include "platform/real_system.h"
#include "platform/signal_release.h"
#include "terminal/real_terminal.h"
#include "terminal/terminal_view.h"

namespace kv {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_deferred_signal = 0;

void on_stop_signal(int sig) {
  run_signal_releases();  // a transmitter's key line first
  remove_unfinished_save();
  // A child program has the terminal and got the same Ctrl+C: it puts the
  // terminal back itself; we end when it is done (see the resume hook).
  if (terminal_handed_over()) {
    g_deferred_signal = sig;
    return;
  }
  restore_terminal_from_signal();
  end_by_signal(sig);
}

// Ctrl+Z (SIGTSTP), and a background job's SIGTTIN or SIGTTOU: the key
// line and PTT drop and the terminal is put back before the process stops
// by the signal's default action; when it goes on (SIGCONT), the port is
// taken back as at start, lines low, and the screen is drawn again.
constexpr int kJobStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void on_job_stop_signal(int sig);

void catch_job_stop(int sig) {
  struct sigaction sa {};
  sa.sa_handler = on_job_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int other : kStopSignals) sigaddset(&sa.sa_mask, other);
  for (int other : kJobStopSignals) sigaddset(&sa.sa_mask, other);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void on_job_stop_signal(int sig) {
  const int saved_errno = errno;
  count_signal_stop();
  run_signal_releases();  // a transmitter's key line first
  const bool drawing = suspend_terminal_from_signal();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);  // pending while blocked here: it stops us as it is unblocked
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  // Continued.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  catch_job_stop(sig);
  run_signal_resumes();
  if (drawing) resume_terminal_from_signal();
  errno = saved_errno;
}

void install_stop_handlers() {
  for (int sig : kStopSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started under nohup: keep it so
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int other : kStopSignals) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
  for (int sig : kJobStopSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) catch_job_stop(sig);
  }
  install_crash_handlers(restore_terminal_from_signal);
  static bool once = [] {
    std::atexit(restore_terminal_from_signal);  // someone called exit()
    std::set_terminate([] {
      restore_terminal_from_signal();
      std::abort();
    });
    return true;
  }();
  (void)once;
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// CP437 text for the plain terminal.
std::string for_terminal(std::string_view text) {
  if (locale_is_utf8()) return cp437_to_utf8(text);
  std::string out(text);
  for (char& c : out) c = ascii_fallback(static_cast<uint8_t>(c));
  return out;
}

}  // namespace

int run_program(int argc, char** argv, const ProgramBody& body, RenderMix* mix, bool sound) {
  std::setlocale(LC_ALL, "");
  install_stop_handlers();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string message;
  std::vector<std::string> leave;
  int status = 1;
  {
    const char* env = std::getenv("KV_SOUND");
    std::string notice;
    auto tone = open_tone_output(!sound ? "none" : env ? env : "", notice, mix);
    Terminal terminal;
    terminal.set_resume_hook([] {
      if (int sig = g_deferred_signal; sig != 0) end_by_signal(sig);
    });
    SystemClock clock;
    PosixLauncher launcher;
    RealFiles files;
    Platform platform{terminal, terminal, *tone, clock, launcher, files};
    if (!notice.empty()) terminal.notice(notice);
    tone->set_notice([&terminal](std::string_view text) { terminal.notice(text); });
    try {
      status = body(platform, args);
      tone->drain();
    } catch (const StopError& e) {
      message = for_terminal(e.what());  // our own texts are CP437
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "Error interno";
    }
    terminal.restore();
    leave = terminal.take_leave_messages();
  }
  for (const auto& text : leave) std::printf("%s\n", for_terminal(text).c_str());
  std::fflush(stdout);
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  return status;
}

}  // namespace kv
