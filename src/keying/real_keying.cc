#include "keying/real_keying.h"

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
  std::unique_ptr<MergedKeyLines> merged;  // typed text's and the operator's key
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
      k->wants_text = true;
      return k;
    }
  }
  return nullptr;
}

}  // namespace

int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body, const KeyAttach& attach) {
  std::string error;
  const KeyChoice choice = parse_key_choice(kv_key, error);
  std::unique_ptr<Keying> keying;
  if (error.empty()) keying = open_keying(choice, kv_key, heard_report(platform), error);
  if (!keying && !error.empty())
    platform.display.notice("KV_KEY=" + std::string(kv_key) + ": " + error +
                            ". Se sigue solo con el tono de escucha, sin manipular el equipo.");
  OpenedKeying opened;
  if (keying) {
    opened.choice = choice;
    opened.lines = keying->merged.get();
    opened.port_fd = keying->lines ? keying->lines->fd() : -1;
  }
  // After the keying: it goes first, while a port it shares is open.
  const std::shared_ptr<KeyedInput> key = attach ? attach(platform, opened) : nullptr;
  if (!keying) {
    if (!key) return body(platform);
    Platform with_key = platform;
    with_key.keyed_input = key.get();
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
                 key.get()};
  return body(keyed);
}

}  // namespace kv
