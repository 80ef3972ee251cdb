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
#include "platform/notice_lines.h"
#include "platform/screen.h"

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

std::unique_ptr<Keying> open_keying(Platform& platform, const KeyChoice& c, const std::string& what,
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
      // A rig slow to open is told on a blank screen, not a blank terminal.
      const auto slow = [&platform, &what, &c] {
        platform.display.notice("KV_KEY=" + what + ": esperando al equipo en " +
                                notice_quote(c.path) + "...");
        platform.display.present(Screen());
      };
      auto link = c.kind == KeyChoice::Kind::kRigctld
                      ? open_rigctld(c.host, c.port, error)
                      : open_hamlib(c.model, c.path, c.baud, error, slow);
      if (!link) return nullptr;
      k->keyer = std::make_unique<CatKeyer>(std::move(link), std::string(what));
      k->wants_text = true;
      return k;
    }
  }
  return nullptr;
}

// Ctrl+Z in the middle of a sending acts as Escape: once the process goes
// on, the program is given an Escape first, so it cuts what it was sending.
class StopCutKeyboard : public Keyboard {
 public:
  StopCutKeyboard(Keyboard& keys, KeyingToneOutput& tone)
      : keys_(keys), tone_(tone), given_for_(tone.stops_noticed()) {}
  std::string read_key(int timeout_ms) override {
    if (escape_due()) {
      given_for_ = tone_.stops_noticed();
      just_given_ = true;
      return std::string(1, '\x1b');
    }
    // Asking for another key, the program is done with the Escape, whether
    // or not it had anything left to cut.
    if (just_given_) tone_.end_cut();
    just_given_ = false;
    return keys_.read_key(timeout_ms);
  }
  bool escape_waiting() override { return escape_due() || keys_.escape_waiting(); }

 private:
  bool escape_due() { return tone_.stops_noticed() != given_for_; }
  Keyboard& keys_;
  KeyingToneOutput& tone_;
  unsigned given_for_;  // the stops an Escape was given for
  bool just_given_ = false;
};

// Nor does the rig's keyer get more of it meanwhile.
class StopCutText : public SentText {
 public:
  StopCutText(SentText& text, KeyingToneOutput& tone) : text_(text), tone_(tone) {}
  void character(std::string_view key, int wpm) override {
    if (!tone_.cut_wanted()) text_.character(key, wpm);
  }
  void speed(int wpm) override { text_.speed(wpm); }

 private:
  SentText& text_;
  KeyingToneOutput& tone_;
};

}  // namespace

int run_keyed(Platform& platform, std::string_view kv_key,
              const std::function<int(Platform&)>& body, const KeyAttach& attach) {
  std::string error;
  const KeyChoice choice = parse_key_choice(kv_key, error);
  std::unique_ptr<Keying> keying;
  const std::string what = notice_quote(kv_key);
  if (error.empty()) keying = open_keying(platform, choice, what, heard_report(platform), error);
  if (!keying && !error.empty())
    platform.display.notice("KV_KEY=" + what + ": " + error +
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
  StopCutKeyboard keys(platform.keyboard, tone);
  StopCutText text(*keying->keyer, tone);
  Platform keyed{platform.display,
                 keys,
                 tone,
                 platform.clock,
                 platform.launcher,
                 platform.files,
                 keying->wants_text ? &text : nullptr,
                 key.get()};
  return body(keyed);
}

}  // namespace kv
