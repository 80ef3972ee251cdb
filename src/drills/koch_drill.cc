/*
 * Runs one copy session of a Koch lesson at a time. run() picks the lesson and its weak
 * characters, then gives run_series_copy a KochSession for the texts and a callback that draws
 * each character. summary_lines() also settles the next lesson, so it has to come before run()
 * reads recorded() and next_lesson(). The outcome stays in next_, which goes before the history in
 * the following run.
 */
#include "drills/koch_drill.h"

#include <algorithm>
#include <cmath>

#include "copy/copy_history.h"
#include "copy/koch_course.h"
#include "drills/copy_drills.h"
#include "drills/copy_round.h"
#include "morse/sounder.h"
#include "platform/cp437.h"
#include "platform/text_format.h"

namespace kv {

namespace {

constexpr int kNewCharTimes = 3;
const std::string kSquare = "■"_cp437;

class KochSession : public CopyCourse {
 public:
  KochSession(Session& s, int lesson) : s_(s), lesson_(lesson) {}

  int lesson() const override { return lesson_; }

  std::string score_hint() const override {
    return "LECCION " + std::to_string(lesson_) + " " + kSquare + " " + speeds() + " " + kSquare +
           " <ENTER> O <ESPACIO> TERMINA LA COPIA";
  }

  std::string score_tail() const override { return speeds(); }

  std::vector<std::string> summary_lines(const CopyTally& t) override {
    recorded_ = t.items > 0;
    // A pass moves up one lesson, but the last lesson repeats itself; a fail keeps lesson_. From
    // lesson 4, 90 % of 100 characters gives 5 and 89 % gives 4.
    next_lesson_ = passes(t) ? std::min(lesson_ + 1, kKochLastLesson) : lesson_;
    std::vector<std::string> out = {
        "LECCION " + std::to_string(lesson_) + ": " + std::string(koch_chars(lesson_)),
        format_text("VELOCIDAD EFECTIVA    %5ld PPM", std::lround(koch_effective_wpm(s_.settings))),
    };
    std::string result;
    if (passes(t) && lesson_ < kKochLastLesson) {
      // The new character is CP437, so it goes to UTF-8 to join the accented text; the whole line
      // is turned back below.
      result = "Siguiente lección: " + std::to_string(lesson_ + 1) + ", nuevo carácter " +
               cp437_to_utf8(std::string(1, koch_new_char(lesson_ + 1)));
    } else if (passes(t)) {
      result = "Curso completo: ya conoce los " + std::to_string(kKochOrder.size()) + " caracteres";
    } else if (t.chars_sent < kKochSessionChars) {
      // Length is judged before accuracy: 95 characters, all right, still get this text, and a
      // session short on both counts is told only of the characters.
      result = format_text("La lección %d sigue: hacen falta %d caracteres (hubo %d)", lesson_,
                           kKochSessionChars, t.chars_sent);
    } else {
      result = format_text("La lección %d sigue: hace falta el %d %% (hubo %d %%)", lesson_,
                           kKochPassPerCent, t.right_per_cent());
    }
    out.push_back(utf8_to_cp437(result));
    return out;
  }

  bool after_summary(const CopyTally& t) override {
    if (!passes(t) || lesson_ >= kKochLastLesson) return false;
    const std::string c(1, koch_new_char(lesson_ + 1));
    for (int i = 0; i < kNewCharTimes; ++i) {
      const std::string key = s_.console.poll_key();
      // A key is looked for before each sounding and taken here, so true tells the caller that the
      // summary's key has already come.
      if (!key.empty()) {
        s_.console.cut_sound();
        return true;
      }
      sound_morse_char(s_, c);
      send_gap(s_, s_.settings.dot_ticks * s_.settings.word_pause);
    }
    return false;
  }

  bool recorded() const { return recorded_; }
  int next_lesson() const { return next_lesson_; }

 private:
  static bool passes(const CopyTally& t) {
    return koch_session_passes(t.chars_sent, t.right_per_cent());
  }

  std::string speeds() const {
    return format_text("%ld/%ld PPM", std::lround(koch_char_wpm(s_.settings)),
                       std::lround(koch_effective_wpm(s_.settings)));
  }

  Session& s_;
  int lesson_;
  bool recorded_ = false;
  int next_lesson_ = 0;
};

}  // namespace

void KochDrill::run(Session& s) {
  const std::vector<HistoryRecord> records = practice_.history != nullptr
                                                 ? parse_history(practice_.history->read_all())
                                                 : std::vector<HistoryRecord>();
  const int lesson = next_ > 0 ? next_ : koch_current_lesson(records);
  // Worked out once from past sessions, so misses in this one do not change its draws.
  const std::string weak = koch_weak_chars(records, lesson);
  KochSession course(s, lesson);
  run_series_copy(s, practice_, course, "CURSO KOCH",
                  [&](Session& t, const std::function<bool(Session&)>& escape) {
                    t.seed_random();
                    if (escape(t)) return false;
                    t.series_code = static_cast<float>(koch_draw(lesson, weak, t.rng));
                    return true;
                  });
  // A session without a group leaves next_ alone, so an asked lesson stays asked.
  if (course.recorded()) next_ = course.next_lesson();
}

}  // namespace kv
