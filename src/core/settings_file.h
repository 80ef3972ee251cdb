// The settings file: 35 CR LF lines under the fixed 12-byte name
// "Q0XYZ\xFF\xFF\xFF.005", the only state the suite keeps between runs.
#pragma once

#include <filesystem>
#include <string>

#include "core/practice_settings.h"
#include "platform/ports.h"

namespace kv {

// The file name: "Q0XYZ", three 0xFF bytes, ".005".
const std::string& settings_file_name();

// Reads the file in `folder`. Throws StopError("File not found", then a line
// telling how to get the file, or that the name holds something that is not a
// file) when it is missing and StopError("Input past end of file") when it
// has fewer than 35 lines. Accepts LF-only lines too;
// lines after 35 are never read; a number line that holds no number reads 0.
PracticeSettings load_settings(Files& files, const std::filesystem::path& folder);

// The 35 CR LF lines save_settings writes.
std::string settings_file_text(const PracticeSettings& settings);

// Writes all 35 lines atomically (Files::save_file), so a failed save leaves
// the old file whole; through a symbolic link the file it names is updated.
// Throws StopError with the failure's message ("Disk full", "Permission
// denied", ...) and a line naming the file and the reason.
void save_settings(Files& files, const PracticeSettings& settings,
                   const std::filesystem::path& folder);

}  // namespace kv
