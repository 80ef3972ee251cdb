/*
 * Builds a contest's options, session and sound path in a body that run_program calls with the
 * finished platform, then runs the contest under its own BandConditions. The seed from the band
 * wiring goes into both the options and the conditions, so one KV_BAND_SEED value serves both. The
 * callbacks placed in the options refer to locals of the body, so they must not be called after it
 * returns. The progress section and the run get their history file from the same function.
 */
#include "apps/contest_wiring.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "apps/real_platform.h"
#include "contest/band_air.h"
#include "contest/contest_progress.h"
#include "contest/contest_run.h"
#include "copy/history_store.h"
#include "core/command_line.h"
#include "core/settings_file.h"
#include "morse/morse_table.h"
#include "paddle/morse_decoder.h"
#include "paddle/real_paddle.h"
#include "platform/real_files.h"

namespace kv {

namespace {

std::filesystem::path contest_history_from_env() {
  const std::filesystem::path copy =
      history_file(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  // Only the folder of the copy history is kept: /d/x.csv becomes /d/concurso.csv. An empty path
  // is passed on as it is, because appending to its empty parent would name a file in the current
  // folder.
  return copy.empty() ? copy : copy.parent_path() / "concurso.csv";
}

}  // namespace

std::string contest_progress_section() {
  const std::filesystem::path file = contest_history_from_env();
  if (file.empty()) return {};
  RealFiles files;
  FileHistoryStore store(files, file);
  return contest_progress_text(store.read_all());
}

int run_contest_program(int argc, char** argv, const std::string& minutes_text,
                        const BandWiring& band) {
  // The callers sound through the band's mixer even with the band off.
  BandMixer& mixer = band.mixer();
  const ProgramBody body = [&](Platform& platform, const std::vector<std::string>&) {
    band.show_notices(platform.display, /*with_seed=*/true);
    ContestOptions options;
    // One notice for both: a terminal shows the latest under the grid.
    std::string minutes_notice, call_notice;
    options.minutes = contest_minutes(minutes_text, minutes_notice);
    const char* call = std::getenv("KV_CALL");
    options.my_call = contest_call(call ? call : "", call_notice);
    // With one text empty the plain sum is the other text, or nothing when both are empty; "; "
    // appears only between two real notices.
    const std::string notice = minutes_notice.empty() || call_notice.empty()
                                   ? minutes_notice + call_notice
                                   : minutes_notice + "; " + call_notice;
    if (!notice.empty()) platform.display.notice(notice);
    options.seed = band.seed();
    options.version = std::string(suite_version());

    Console console(platform);
    Session session(console, practice_table());
    session.settings = load_settings(platform.files, ".");
    FileHistoryStore store(platform.files, contest_history_from_env());
    // Without a path the options keep their default history and the run goes on.
    if (!store.file().empty()) options.history = &store;
    BandAir air(mixer, platform.tone);
    options.air = &air;
    // With KV_PADDLE the student may send with the key: its keyer sounds the
    // sidetone, and what the decoder reads is taken as the message.
    const float wpm = text_speed(session.settings.dot_ticks);
    // Written as a negation so that NaN, which fails every comparison, also becomes 4. Otherwise
    // it rounds to nearest within 4 to 99: 24.5 gives 25, 120 gives 99.
    const int key_wpm = !(wpm >= 4.0f) ? 4 : wpm > 99.0f ? 99 : static_cast<int>(wpm + 0.5f);
    const char* paddle = std::getenv("KV_PADDLE");
    const std::unique_ptr<KeyedInput> key =
        paddle != nullptr && *paddle != '\0' ? open_paddle(platform, paddle, key_wpm) : nullptr;
    std::optional<MorseDecoder> decoder;
    if (key) {
      decoder.emplace(key_wpm);
      // Takes the edges that are already waiting, in order, and only then gives the decoder the
      // key's own time, so idle judges the pause after the last edge.
      options.keyed_text = [&key, &decoder] {
        std::string text;
        while (const std::optional<KeyEdge> e = key->next_edge(0)) text += decoder->edge(*e);
        return text + decoder->idle(key->now_ns());
      };
      options.key_active = [&decoder] { return !decoder->pending().empty(); };
      // The decoder follows the sending's own speed by itself.
      options.key_wpm = [&key](int speed) { key->set_wpm(speed); };
    }
    BandConditions conditions(mixer, contest_band_setting(band.setting()), options.seed);
    conditions.run(session, [&](Session& s) { run_contest(s, options); });
    return 0;
  };
  // Passes the mixer itself and not band.mix(), which is null with the band off and would leave
  // the callers out of the output.
  return run_program(argc, argv, body, &mixer);
}

}  // namespace kv
