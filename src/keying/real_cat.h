// The rig links for CAT keying: Hamlib's network daemon rigctld, and
// libhamlib itself. Only real_hamlib.cc includes <hamlib/rig.h>.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "keying/keyer.h"

namespace kv {

// Connects to rigctld at host:port. Null, with `error` set for the user, when
// it does not answer.
std::unique_ptr<CatLink> open_rigctld(const std::string& host, int port, std::string& error);

// Opens Hamlib's rig `model` on `path` (`baud` 0: the rig's default). Null,
// with `error` set to one short reason, when the model is unknown or the rig
// does not open within kHamlibOpenMs; `slow` is called when the opening has
// taken kHamlibSlowMs, to tell the user.
inline constexpr int kHamlibSlowMs = 1000;
inline constexpr int kHamlibOpenMs = 4000;
std::unique_ptr<CatLink> open_hamlib(int model, const std::string& path, int baud,
                                     std::string& error, const std::function<void()>& slow = {});

}  // namespace kv
