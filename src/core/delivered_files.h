// The files delivered with the suite (the settings file, KV37.HLP) and
// `kv37 --init`, which puts the settings file where the programs read it.
#pragma once

#include <filesystem>
#include <ostream>

namespace kv {

// share/kv37 beside the folder that holds the executable: /usr/share/kv37 for
// /usr/bin/kv37, and the build tree mirrors that layout. Empty when the
// executable's folder is unknown.
std::filesystem::path delivered_folder(const std::filesystem::path& executable_folder);

// The delivered settings file, as it stands in the delivered folder.
inline constexpr char kDeliveredSettings[] = "settings.005";

// Copies the delivered settings file into `folder` under its 12-byte name
// and says so on `out`: status 0. Never replaces a file already there, nor
// leaves half a file: status 1 with the reason on `err`.
int init_settings_file(const std::filesystem::path& folder, const std::filesystem::path& delivered,
                       std::ostream& out, std::ostream& err);

}  // namespace kv
