// Finding and reading the text files the operator names for sending: plain
// names in one folder, found as find_file finds them (file_lookup.h).
// Nothing on disk is ever created or changed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace kv {

// Longest name the prompt accepts (an 8.3 name).
inline constexpr size_t kTextNameMaxChars = 12;

// The file `name` (CP437, as typed) names in `folder`, or nothing when the
// name is empty, longer than 12 characters, names something outside the
// folder ("/" or ".."), or matches no regular file.
std::optional<std::filesystem::path> find_text_file(Files& files,
                                                    const std::filesystem::path& folder,
                                                    std::string_view name);

// The lines of a file's bytes as CP437 (UTF-8 converted), ended by CR LF, LF
// or a lone CR; no empty line is made after a final line end.
std::vector<std::string> text_lines(std::string_view bytes);

// The lines of the file `name` in `folder`, or nothing when find_text_file
// refuses the name or the file is empty or cannot be read.
std::optional<std::vector<std::string>> read_text_file(Files& files,
                                                       const std::filesystem::path& folder,
                                                       std::string_view name);

}  // namespace kv
