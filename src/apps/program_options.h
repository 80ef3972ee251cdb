// The command lines of kv37, kv39 and kv37hlp: what each one's --help says
// and the options of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace kv {

enum class Program { kv37, kv39, kv37hlp };

// Reads the command line of `program` before anything else happens. Returns
// the exit status when the program is to end at once (--help, --version,
// --init, an error); otherwise fills `arguments` and returns nothing.
// `extra` adds options that live outside the shared table (kv37's
// --progreso, which needs the copy practice).
std::optional<int> read_program_command_line(Program program, int argc, char** argv,
                                             std::vector<std::string>& arguments,
                                             std::vector<CommandOption> extra = {});

}  // namespace kv
