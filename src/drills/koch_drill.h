// Drill A in the Koch course (KV_COPY=koch): groups of five from the
// lesson's characters, the newest and the weak ones drawn more often, the
// character and effective speeds on the score row and the summary, and the
// next lesson announced when the session passes.
#pragma once

#include "copy/copy_practice.h"
#include "core/session.h"

namespace kv {

class KochDrill {
 public:
  // The first session is of practice.koch_lesson when set, else of the
  // lesson the history gives; once a session has been recorded, the next
  // one follows from it (so a history that cannot be written loses nothing
  // while the program runs).
  explicit KochDrill(const CopyPractice& practice)
      : practice_(practice), next_(practice.koch_lesson) {}
  // One session, until Escape, then its summary until a key.
  void run(Session& s);

 private:
  const CopyPractice practice_;
  int next_;  // 0: from the history
};

}  // namespace kv
