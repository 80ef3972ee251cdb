// The rig links for CAT keying: Hamlib's network daemon rigctld, and
// libhamlib itself. Only real_hamlib.cc includes <hamlib/rig.h>.
#pragma once

#include <memory>
#include <string>

#include "keying/keyer.h"

namespace kv {

// Connects to rigctld at host:port. Null, with `error` set for the user, when
// it does not answer.
std::unique_ptr<CatLink> open_rigctld(const std::string& host, int port, std::string& error);

// Opens Hamlib's rig `model` on `path` (`baud` 0: the rig's default). Null,
// with `error` set, when the model is unknown or the rig does not open.
std::unique_ptr<CatLink> open_hamlib(int model, const std::string& path, int baud,
                                     std::string& error);

}  // namespace kv
