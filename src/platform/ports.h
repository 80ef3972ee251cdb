// The platform services the programs use, each a small abstract class with a
// real adapter (real_*.cc) and a fake (src/testing). Programs see them only
// through Console (console.h), which adds the rules they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Screen;
class KeyedInput;

// Shows the screen grid to the user.
class Display {
 public:
  virtual ~Display() = default;
  // Makes the terminal show `screen`; cheap when nothing changed since the last call.
  virtual void present(const Screen& screen) = 0;
  // One short beep.
  virtual void bell() = 0;
  // Hands the terminal to a child program, and takes it back (redrawing all).
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // A one-time message for the user outside the grid (plain ASCII/UTF-8),
  // e.g. that sound is off because no audio device opened.
  virtual void notice(std::string_view text) = 0;
  // Text (CP437) to print on the plain terminal after the program has ended
  // and the terminal is restored, for messages that must stay readable
  // ("NO UBICADO ...").
  virtual void leave_message(std::string_view text) = 0;
  // False when the terminal shows no colours (a monochrome display), so a
  // screen that marks things by colour can draw a frame instead.
  virtual bool has_colours() const { return true; }
};

// Raw keys as a PC keyboard delivers them.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits at most timeout_ms (0: only looks) for one key. Returns one CP437
  // byte, or two bytes "\0" + PC scan code for an extended key (arrows,
  // F1..F12 as 59..68, 133, 134), or "" when none arrived in time.
  virtual std::string read_key(int timeout_ms) = 0;
  // True when an Escape has arrived and is the next key read_key() gives.
  // An Escape drops the keys typed before it that were not yet read, so it
  // acts at once however much was typed ahead. Never blocks.
  virtual bool escape_waiting() { return false; }
};

// One element of sound: a tone, or a gap that must be silent.
struct ToneRequest {
  int hz = 0;       // whole hertz, 37..32767
  float ticks = 0;  // duration; see ticks.h. Exactly 0 cuts what is sounding.
  bool silent = false;
  bool operator==(const ToneRequest&) const = default;
};

// What plays: a schedule known seconds ahead (drills, the simulator, text
// files), or live sending that wants its tone at once (typed keys, a key's
// sidetone).
enum class SoundProfile { scheduled, interactive };

// A tone keyed live, from any thread: a key's sidetone. It rises when the key
// goes down and falls when it comes up, with the output's click-free edges,
// over whatever else plays.
class LiveTone {
 public:
  virtual ~LiveTone() = default;
  // The key went down (at `hz`) or up at `at_ns` (CLOCK_MONOTONIC). Any
  // thread; never blocks.
  virtual void key(bool down, int hz, int64_t at_ns) = 0;
  // When the first sample of the latest key-down left the output
  // (CLOCK_MONOTONIC ns, by the output's own report); 0 while unknown.
  virtual int64_t last_onset_ns() = 0;
  // Called by the key's reader on the program's thread once it has read a
  // key-down: an output that stopped its stream after long silence starts
  // it again for the tone.
  virtual void wake_output() {}
};

// Plays requests back to back.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Waits until the sound before this one has all but finished, starts this
  // one and returns without waiting for it. A request of exactly 0 ticks ends
  // the sound in progress at once and drops what is queued; any other request
  // shorter than one step plays nothing.
  virtual void sound(const ToneRequest& request) = 0;
  // The same as sound() for each of `requests` in turn, but the program
  // need not be woken between them: it returns as the last sound() would.
  virtual void sound_each(std::span<const ToneRequest> requests) {
    for (const ToneRequest& r : requests) sound(r);
  }
  // Waits until everything requested has been heard.
  virtual void drain() = 0;
  // Gives the audio device up while a child program runs, and takes it back.
  virtual void release() = 0;
  virtual void reacquire() = 0;
  // Says what plays from now on; an output may size its buffers for it.
  virtual void use_profile(SoundProfile) {}
  // The output's live tone, or nullptr where it has none.
  virtual LiveTone* live_tone() { return nullptr; }
};

// What kv39 keys, as text: a transceiver's own keyer is told characters and
// the working speed rather than tones.
class SentText {
 public:
  virtual ~SentText() = default;
  // A key of kv39's table (or a blank) as it is sounded, at `wpm` words a minute.
  virtual void character(std::string_view key, int wpm) = 0;
  // The working speed is now `wpm`.
  virtual void speed(int wpm) = 0;
};

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  double seconds_since_midnight = 0;  // with fractions
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};

// Starts a sibling program of the suite and waits for it.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs `program` (a bare name such as "kv39") with `args`. Returns its exit
  // status, or -1 with `error` set when it could not be started. When the
  // status is not 0, `error` holds what the child wrote on its error output
  // (its reason; possibly empty).
  virtual int run(const std::string& program, const std::vector<std::string>& args,
                  std::string& error) = 0;
};

// How a file operation ended. `reason` is for the user, in the system's words
// ("No space left on device", "Permission denied"); empty when ok.
struct FileResult {
  enum class Problem { none, missing, not_a_file, too_large, failed };
  Problem problem = Problem::none;
  int error = 0;  // the errno behind the problem (ENOSPC, EACCES, EISDIR, ...); 0 when ok
  std::string reason;
  bool ok() const { return problem == Problem::none; }
};

// A failure of `problem` for errno `err`, its reason the system's text.
FileResult file_failure(FileResult::Problem problem, int err);

struct FileContents : FileResult {
  std::string bytes;  // the whole file when ok
};

// The files the programs read and write. Paths are relative to the working
// directory unless absolute; names are file-system bytes.
class Files {
 public:
  enum class Kind { missing, regular, other };  // other: a folder, FIFO, device, ...

  virtual ~Files() = default;
  // The whole regular file at `path`, following symbolic links. Anything
  // else (a FIFO, a device, a folder) is not_a_file, found without opening it
  // for blocking reads; a file longer than max_bytes is too_large.
  virtual FileContents read_file(const std::filesystem::path& path, size_t max_bytes) = 0;
  // Replaces the file's contents atomically: on any failure the old file is
  // left whole and no temporary file stays. Through a symbolic link the file
  // it names is replaced and the link stays. A file the user may not write
  // (no write permission at all, even for root) is refused. The old file's
  // permissions are kept; a new file gets 0666 less the umask. The folder
  // must exist.
  virtual FileResult save_file(const std::filesystem::path& path, std::string_view bytes) = 0;
  // Adds `bytes` at the end of the file, making it and its missing folders.
  virtual FileResult append_file(const std::filesystem::path& path, std::string_view bytes) = 0;
  // What `path` names, following symbolic links.
  virtual Kind kind(const std::filesystem::path& path) = 0;
  // The names in `folder` (not "." or ".."), in no particular order; empty
  // when it cannot be read.
  virtual std::vector<std::string> names_in(const std::filesystem::path& folder) = 0;
};

// Build it with every member named, e.g. Platform{display, keys, tone, clock,
// launcher, files}; tests take FakePlatform::platform (or platform_with()).
struct Platform {
  Display& display;
  Keyboard& keyboard;
  ToneOutput& tone;
  Clock& clock;
  Launcher& launcher;
  Files& files;
  SentText* sent_text = nullptr;      // kv39 with a rig's keyer only
  KeyedInput* keyed_input = nullptr;  // the operator's key or paddle (KV_PADDLE); null: none
};

}  // namespace kv
