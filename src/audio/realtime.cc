#include "audio/realtime.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace kv {

namespace {

// Above the desktop's ordinary threads, below the sound server's own.
constexpr int kPriority = 5;
// rtkit grants only to processes that limit their real-time CPU time, so a
// runaway thread cannot freeze the machine.
constexpr rlim_t kRtTimeLimitUs = 200'000;
constexpr int kDbusTimeoutMs = 300;

bool ask_rtkit(pid_t tid) {
  static std::mutex mu;
  static DBusConnection* bus = nullptr;
  static bool no_bus = false;
  std::lock_guard lock(mu);
  if (no_bus) return false;
  rlimit rt{};
  if (::getrlimit(RLIMIT_RTTIME, &rt) == 0 &&
      (rt.rlim_max == RLIM_INFINITY || rt.rlim_max > kRtTimeLimitUs)) {
    rt.rlim_cur = rt.rlim_max = kRtTimeLimitUs;
    if (::setrlimit(RLIMIT_RTTIME, &rt) != 0) return false;
  }
  DBusError error;
  dbus_error_init(&error);
  if (!bus) {
    bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (!bus) {
      dbus_error_free(&error);
      no_bus = true;  // asked again on every start otherwise, for nothing
      return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, false);
  }
  DBusMessage* call =
      dbus_message_new_method_call("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                   "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
  if (!call) return false;
  auto thread = static_cast<dbus_uint64_t>(tid);
  auto priority = static_cast<dbus_uint32_t>(kPriority);
  bool granted = false;
  if (dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority,
                               DBUS_TYPE_INVALID)) {
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, kDbusTimeoutMs, &error);
    granted = reply != nullptr && !dbus_error_is_set(&error);
    if (reply) dbus_message_unref(reply);
  }
  dbus_error_free(&error);
  dbus_message_unref(call);
  return granted;
}

}  // namespace

pid_t this_thread_id() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool make_realtime(pid_t tid) {
  if (tid <= 0) return false;
  sched_param param{};
  param.sched_priority = kPriority;
  // Children the thread might start do not inherit it.
  if (::sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) return true;
  return ask_rtkit(tid);
}

}  // namespace kv
