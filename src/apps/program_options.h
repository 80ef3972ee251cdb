// The command lines of kv37, kv39 and kv37hlp: what each one's --help says
// and the options of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class Program { kv37, kv39, kv37hlp };

// Reads the command line of `program` before anything else happens. Returns
// the exit status when the program is to end at once (--help, --version,
// --init, an error); otherwise fills `arguments` and returns nothing.
std::optional<int> read_program_command_line(Program program, int argc, char** argv,
                                             std::vector<std::string>& arguments);

}  // namespace kv
