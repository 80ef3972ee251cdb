// The command-line conventions the three programs share: a table of options,
// --help and --version for every program, one line of error and the usage
// for anything else. Read before the terminal is taken, so everything here
// goes to plain stdout and stderr.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// An option that does its work and ends the program with the status it
// returns. Adding one to a program is one line of its table.
struct CommandOption {
  std::string_view name;     // "--init"
  std::string_view summary;  // one Spanish line for --help, with its accents
  std::function<int(std::ostream& out, std::ostream& err)> run;
  // An option with an optional value after it ("--concurso 2"): the next
  // argument, unless it begins with '-', is stored in *value before run.
  std::string_view value_name = {};  // "[MINUTOS]", for --help
  std::string* value = nullptr;
};

struct CommandLineSpec {
  std::string_view program;            // "kv37"
  std::string_view usage;              // after "Uso: ": "kv37 [OPCIÓN]"
  std::string_view about;              // what the program does, in Spanish
  std::string_view arguments;          // the positional arguments explained ("" for none)
  size_t max_arguments = 0;            // more than this is an error; kv37hlp takes any
  std::vector<CommandOption> options;  // besides --help and --version
  std::string environment;             // the variables the program reads, explained
};

// The version of the build, as CMake's project() gives it ("1.0.0").
std::string_view suite_version();

// Reads `args` (without the program name). Returns the exit status when an
// option or an error ends the program: 0 after --help or --version, what
// the option returned, 2 for an unknown option or too many arguments. Returns
// nothing when the program is to run; `positional` then holds its arguments.
// "--" ends the options; a lone "-" is an argument.
std::optional<int> read_command_line(const CommandLineSpec& spec,
                                     const std::vector<std::string>& args,
                                     std::vector<std::string>& positional, std::ostream& out,
                                     std::ostream& err);

// The --help text.
std::string command_line_help(const CommandLineSpec& spec);

}  // namespace kv
