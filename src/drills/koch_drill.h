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
  // practice.koch_lesson, when set, is the lesson of the sessions until one
  // has been recorded; from then on the history says where the student is.
  explicit KochDrill(const CopyPractice& practice)
      : practice_(practice), asked_(practice.koch_lesson) {}
  // One session, until Escape, then its summary until a key.
  void run(Session& s);

 private:
  const CopyPractice practice_;
  int asked_;
};

}  // namespace kv
