#include "keying/real_keying.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <memory>

#include "audio/real_audio.h"
#include "audio/sound_choice.h"
#include "keying/cat_keyer.h"
#include "keying/key_choice.h"
#include "keying/keying_tone_output.h"
#include "keying/line_keyer.h"
#include "keying/real_cat.h"
#include "keying/real_serial_lines.h"
#include "paddle/paddle_choice.h"
#include "paddle/paddle_lines.h"
#include "paddle/real_paddle.h"
#include "terminal/real_terminal.h"

namespace kv {

namespace {

class MonotonicKeyClock : public KeyClock {
 public:
  int64_t now_ns() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  }
};

// What keys, with what it keys through.
struct Keying {
  MonotonicKeyClock clock;
  std::unique_ptr<SerialKeyLines> lines;
  std::unique_ptr<MergedKeyLines> merged;  // typed text's and the paddle's
  KeyChoice choice;
  std::unique_ptr<Keyer> keyer;
  bool wants_text = false;
};

// When the sound output's latest request was first heard, for outputs that
// play on a device; empty for those that sound each request when asked.
std::function<int64_t()> heard_report(Platform& platform) {
  const char* env = std::getenv("KV_SOUND");
  const SoundChoice choice = parse_sound_choice(env ? env : "");
  auto* real = dynamic_cast<RealToneOutput*>(&platform.tone);
  if (real == nullptr || choice.kind == SoundChoice::Kind::kSilent ||
      choice.kind == SoundChoice::Kind::kWav)
    return {};
  return [real] { return real->last_start_output_ns(); };
}

std::unique_ptr<Keying> open_keying(const KeyChoice& c, std::string_view what,
                                    std::function<int64_t()> heard, std::string& error) {
  auto k = std::make_unique<Keying>();
  switch (c.kind) {
    case KeyChoice::Kind::kNone:
      return nullptr;
    case KeyChoice::Kind::kSerial: {
      k->lines = SerialKeyLines::open(c.path, c.key_line, c.ptt_line, error);
      if (!k->lines) return nullptr;
      k->merged = std::make_unique<MergedKeyLines>(*k->lines);
      k->choice = c;
      LineKeyer::Options o;
      o.timing.ptt = c.ptt_line != ModemLine::kNone;
      o.timing.lead_ns = int64_t{c.ptt_lead_ms} * 1'000'000;
      o.tail_from_speed = c.ptt_tail_ms < 0;
      if (c.ptt_tail_ms >= 0) o.timing.tail_ns = int64_t{c.ptt_tail_ms} * 1'000'000;
      o.heard = std::move(heard);
      k->keyer = std::make_unique<LineKeyer>(*k->merged, k->clock, std::move(o));
      // The word gap of the PTT tail follows the speed.
      k->wants_text = true;
      return k;
    }
    case KeyChoice::Kind::kRigctld:
    case KeyChoice::Kind::kHamlib: {
      auto link = c.kind == KeyChoice::Kind::kRigctld ? open_rigctld(c.host, c.port, error)
                                                      : open_hamlib(c.model, c.path, c.baud, error);
      if (!link) return nullptr;
      k->keyer = std::make_unique<CatKeyer>(std::move(link), std::string(what));
      k->choice = c;
      k->wants_text = true;
      return k;
    }
  }
  return nullptr;
}

constexpr int kSidetoneHz = 500;
constexpr int kStartWpm = 20;  // until the program tells its working speed

bool same_device(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return a == b;
  return sa.st_rdev == sb.st_rdev && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void paddle_notice(Platform& platform, std::string_view kv_paddle, std::string_view why) {
  platform.display.notice("KV_PADDLE=" + std::string(kv_paddle) + ": " + std::string(why) +
                          ". Se sigue solo con el teclado.");
}

// The operator's key, keying what `keying` keys directly; null with one
// notice when KV_PADDLE cannot be used.
std::unique_ptr<RealKeyedInput> open_real_paddle(Platform& platform, std::string_view kv_paddle,
                                                 std::string_view kv_key, Keying* keying, int wpm) {
  if (kv_paddle.empty()) return nullptr;
  std::string error;
  PaddleSetup setup;
  setup.choice = parse_paddle_choice(kv_paddle, error);
  if (!error.empty()) {
    paddle_notice(platform, kv_paddle, error);
    return nullptr;
  }
  setup.wpm = wpm;
  ToneOutput* output = &platform.tone;
  Display* shown = &platform.display;
  const std::string named(kv_paddle);
  setup.tone = [output, shown, named]() -> LiveTone* {
    LiveTone* live = output->live_tone();
    if (live == nullptr)
      shown->notice("KV_PADDLE=" + named +
                    ": esta salida de sonido no da tono de escucha a la llave.");
    return live;
  };
  setup.hz = kSidetoneHz;
  if (keying != nullptr && keying->merged) {
    const KeyChoice& c = keying->choice;
    setup.lines = keying->merged.get();
    setup.timing.ptt = c.ptt_line != ModemLine::kNone;
    setup.timing.lead_ns = int64_t{c.ptt_lead_ms} * 1'000'000;
    setup.tail_from_speed = c.ptt_tail_ms < 0;
    if (c.ptt_tail_ms >= 0) setup.timing.tail_ns = int64_t{c.ptt_tail_ms} * 1'000'000;
    if (setup.choice.kind == PaddleChoice::Kind::serial && same_device(c.path, setup.choice.path)) {
      setup.shared_fd = keying->lines->fd();
      setup.shared_path = setup.choice.path;
    }
  }
  if (auto* terminal = dynamic_cast<Terminal*>(&platform.keyboard)) {
    setup.wake = [terminal] { terminal->wake_reader(); };
    setup.terminal = terminal;
  }
  Display* display = &platform.display;
  const std::string value(kv_paddle);
  setup.notice = [display, value](std::string_view why) {
    display->notice("KV_PADDLE=" + value + ": " + std::string(why) + ".");
  };
  auto key = RealKeyedInput::open(std::move(setup), error);
  if (!key) {
    paddle_notice(platform, kv_paddle, error);
    return nullptr;
  }
  if (keying != nullptr && !keying->merged)
    platform.display.notice("KV_PADDLE=" + value + " con KV_KEY=" + std::string(kv_key) +
                            ": el manipulador del equipo no se puede manipular elemento a "
                            "elemento; la llave suena solo en el tono de escucha.");
  return key;
}

}  // namespace

std::unique_ptr<KeyedInput> open_paddle(Platform& platform, std::string_view kv_paddle, int wpm) {
  return open_real_paddle(platform, kv_paddle, "", nullptr, wpm);
}

int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body) {
  return run_keyed(platform, kv_key, "", body);
}

int run_keyed(Platform& platform, std::string_view kv_key, std::string_view kv_paddle,
              const std::function<int(Platform&)>& body) {
  std::string error;
  const KeyChoice choice = parse_key_choice(kv_key, error);
  std::unique_ptr<Keying> keying;
  if (error.empty()) keying = open_keying(choice, kv_key, heard_report(platform), error);
  if (!keying && !error.empty())
    platform.display.notice("KV_KEY=" + std::string(kv_key) + ": " + error +
                            ". Se sigue solo con el tono de escucha, sin manipular el equipo.");
  // Declared after the keying: it goes first, while the shared port is open.
  std::unique_ptr<RealKeyedInput> paddle =
      open_real_paddle(platform, kv_paddle, kv_key, keying.get(), kStartWpm);
  if (!keying) {
    if (!paddle) return body(platform);
    Platform with_key = platform;
    with_key.keyed_input = paddle.get();
    return body(with_key);
  }
  KeyingToneOutput tone(platform.tone, *keying->keyer,
                        [&platform](std::string_view text) { platform.display.notice(text); });
  Platform keyed{platform.display,
                 platform.keyboard,
                 tone,
                 platform.clock,
                 platform.launcher,
                 platform.files,
                 keying->wants_text ? keying->keyer.get() : nullptr,
                 paddle.get()};
  return body(keyed);
}

}  // namespace kv
