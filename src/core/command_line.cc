/*
 * Sorts a program's arguments into options, values and positional arguments, driven by the table
 * in the spec. One pass over the arguments only records what was asked; nothing is run or printed
 * in it except the refusal of an unknown option. The order of the checks after the loop sets the
 * precedence: help, version, too many arguments, then the chosen option.
 */
#include "core/command_line.h"

#include <algorithm>
#include <sstream>

#ifndef KV_VERSION
#error "KV_VERSION comes from the build (CMake's project version)"
#endif

namespace kv {

namespace {

constexpr std::string_view kHelp = "--help", kHelpShort = "-h", kVersion = "--version";

// The pointer leads into spec.options, so it holds only while that vector stands unchanged. Names
// must match whole: "--init=yes" does not find "--init".
const CommandOption* find_option(const CommandLineSpec& spec, std::string_view name) {
  for (const auto& option : spec.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

int refuse(const CommandLineSpec& spec, const std::string& why, std::ostream& err) {
  err << spec.program << ": " << why << "\n"
      << "Uso: " << spec.usage << "\n"
      << "'" << spec.program << " --help' muestra la ayuda.\n";
  return 2;
}

}  // namespace

std::string_view suite_version() {
  return KV_VERSION;
}

std::string command_line_help(const CommandLineSpec& spec) {
  std::ostringstream out;
  out << "Uso: " << spec.usage << "\n" << spec.about << "\n";
  if (!spec.arguments.empty()) out << "\nArgumentos:\n" << spec.arguments << "\n";
  out << "\nOpciones:\n";
  const auto line = [&out](std::string_view name, std::string_view summary) {
    std::string padded(name);
    // Summaries align at 14 columns, yet a long name keeps two spaces: "--init" grows to 14,
    // "--run [MINUTOS]" (15) to 17.
    padded.resize(std::max<size_t>(padded.size() + 2, 14), ' ');
    out << "  " << padded << summary << "\n";
  };
  line("--help, -h", "muestra esta ayuda y termina");
  line("--version", "muestra la versi\u00f3n y termina");
  for (const auto& option : spec.options)
    line(option.value_name.empty()
             ? std::string(option.name)
             : std::string(option.name) + " " + std::string(option.value_name),
         option.summary);
  if (!spec.environment.empty()) out << "\nVariables de entorno:\n" << spec.environment << "\n";
  return out.str();
}

std::optional<int> read_command_line(const CommandLineSpec& spec,
                                     const std::vector<std::string>& args,
                                     std::vector<std::string>& positional, std::ostream& out,
                                     std::ostream& err) {
  positional.clear();
  bool help = false, version = false, options_end = false;
  const CommandOption* chosen = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test comes before arg[0] is read, so an empty argument is positional, like "-".
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == kHelp || arg == kHelpShort) {
      help = true;
    } else if (arg == kVersion) {
      version = true;
    } else if (const CommandOption* option = find_option(spec, arg)) {
      // The first option named is the one that runs.
      if (chosen == nullptr) chosen = option;
      const bool takes_value = option->value != nullptr && i + 1 < args.size() &&
                               !args[i + 1].empty() && args[i + 1][0] != '-';
      if (takes_value) {
        ++i;
        // A later option still consumes its value, so that it does not turn up as a positional
        // argument, but the value is dropped.
        if (chosen == option) *option->value = args[i];
      }
    } else {
      return refuse(spec, "opci\u00f3n desconocida: " + arg, err);
    }
  }
  if (help) {
    out << command_line_help(spec);
    return 0;
  }
  if (version) {
    out << spec.program << " " << suite_version() << "\n";
    return 0;
  }
  // Since the count is above the limit, positional[max_arguments] exists and is the first argument
  // in excess.
  if (positional.size() > spec.max_arguments) {
    return refuse(spec, "argumento de m\u00e1s: " + positional[spec.max_arguments], err);
  }
  if (chosen != nullptr) return chosen->run(out, err);
  return std::nullopt;
}

}  // namespace kv
