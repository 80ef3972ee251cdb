// What the simulator tells the band conditions, where they add sound of their
// own to its moments (the other callers of a pile-up). Sound only: nothing
// here may change what the simulator draws, shows or times.
#pragma once

namespace kv {

struct Session;

class BandEvents {
 public:
  virtual ~BandEvents() = default;
  // The callers of a pile-up contact begin to call, the wanted one among them.
  virtual void pileup_callers_begin(Session& s) = 0;
  // The DX answers one caller: the others fall silent.
  virtual void pileup_dx_answers() = 0;
};

}  // namespace kv
